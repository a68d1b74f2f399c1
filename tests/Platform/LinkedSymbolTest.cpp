#include "DataLink.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

// A driver's client library is found from the driver's own code, whatever its file is called, and
// also while another library of the same functions is loaded: the function found is the one the
// driver itself calls.
TEST(LinkedSymbol, IsTheFunctionOfTheLibraryTheCallerWasLinkedWith)
{
    // Another client library in the process's global scope, where one is installed.
    void* other = ::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_GLOBAL);
    void* driver = ::dlopen(MIRENTOL_TEST_BIN_DIR "/StubDatabaseDriver.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(driver, nullptr) << ::dlerror();
    const void* driverCode = ::dlsym(driver, "StubDriverSwitch");
    ASSERT_NE(driverCode, nullptr);

    using Switch = int (*)(void*, int);
    const auto found = reinterpret_cast<Switch>(Platform::LinkedSymbol(driverCode, "mysql_set_server_option"));
    ASSERT_NE(found, nullptr) << "the driver's library, libstubdbclient.so.7, was not found";
    EXPECT_EQ(found(nullptr, 1), 4201) << "the function of another library";
    EXPECT_EQ(Platform::LinkedSymbol(driverCode, "no_such_function_of_any_library"), nullptr);

    ::dlclose(driver);
    if (other)
        ::dlclose(other);
}
