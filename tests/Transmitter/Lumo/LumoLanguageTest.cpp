// The Lumo plug-in speaks the language the host hands it: in English every page's title, caption,
// group title and button is English, in German all is German, and the captions keep room for
// their texts. Pictures of every page in both languages go to build/screenshots.
#include "LumoTestSupport.h"

namespace LumoTest
{
MIRENTOL_PLUGIN_LANGUAGE_TEST(LumoFixture, LumoLanguage);
} // namespace LumoTest
