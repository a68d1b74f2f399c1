// Command and message tables of the driver, read from "hartdriver" documents.
#include "HartDriver.h"

#include "CodePage.h"
#include "ModuleResources.h"
#include "XmlText.h"

#include <cstdlib>

#include <tinyxml.h>

namespace
{
// A missing attribute and one without a leading number both give 0, so callers that must tell
// "absent" from 0 test the pointer first.
int Number(const char* text) { return text ? std::atoi(text) : 0; }

QString Text(const char* text) { return Platform::DecodeUtf8(text); }

// Takes two hex digits per byte: "0aff" gives 0x0A, 0xFF. An odd last digit is dropped, and an
// unreadable pair becomes 0 so that the bytes after it keep their positions.
QByteArray HexBytes(const QString& attribute)
{
    const QString text = attribute.toLower();
    QByteArray bytes;
    for (int i = 0; i + 1 < text.size(); i += 2)
    {
        bool ok = false;
        const int value = text.mid(i, 2).toInt(&ok, 16);
        bytes.append(static_cast<char>(ok ? value : 0));
    }
    return bytes;
}

// Needs cmd.number to be set already, because the default priority is derived from it.
void ReadCommand(const TiXmlElement* e, CHartCommand& cmd)
{
    cmd.minaccesslevel = static_cast<BYTE>(Number(e->Attribute("minaccesslevel")) & 0xFF);
    cmd.description = Text(e->Attribute("description"));
    const char* priority = e->Attribute("executionpriority");
    // Both cases share one scale: an attribute of 5 gives 50, and command 48 without the attribute
    // gets 480.
    cmd.executionpriority = (priority && *priority) ? 10 * Number(priority) : 10 * cmd.number;
    cmd.extratimeout = Number(e->Attribute("extratimeout"));
    cmd.executeifpreviousfailed = Text(e->Attribute("executeifpreviousfailed")).toUpper() == QLatin1String("FALSE") ? FALSE : TRUE;
    cmd.extrawait = Number(e->Attribute("extrawait"));
    cmd.SetInsertBytes(HexBytes(Text(e->Attribute("insertbeforebytecount"))));
    // Without a value the command keeps the setting it was constructed with, whereas Number alone
    // would force it to 0.
    const char* after = e->Attribute("sendaftersuccess");
    if (after && *after)
        cmd.sendaftersuccess = Number(after);
    cmd.updateidfield = Text(e->Attribute("updateidfield"));
    cmd.updatepollingaddressfield = Text(e->Attribute("updatepollingaddressfield"));

    std::vector<HartCommandField> fields;
    for (const TiXmlElement* f = e->FirstChildElement("field"); f; f = f->NextSiblingElement("field"))
    {
        HartCommandField field;
        field.name = Text(f->Attribute("name")).remove(QLatin1Char('.'));
        field.type = HartFieldTypeFromKeyword(Text(f->Attribute("type")));
        int size = Number(f->Attribute("size"));
        // A missing, zero or negative size falls back to the type's default, so the type has to be
        // read before the size.
        if (size <= 0)
            size = HartFieldDefaultSize(field.type);
        // Capped before the cast: 300 becomes 255 instead of wrapping to 44. A dynamic field
        // carries size 0 whatever the document says.
        field.size = field.type == HART_FIELD_DYNAMIC ? 0 : static_cast<BYTE>(std::min(size, 255));
        int precision = 0;
        if (f->QueryIntAttribute("floatprecision", &precision) == TIXML_SUCCESS)
            field.floatprecision = static_cast<BYTE>(precision & 0xFF);
        // The defaults are opposite: a field is part of the request only with YES, but part of the
        // response unless it says NO.
        field.isinrequest = Text(f->Attribute("isinrequest")).toUpper() == QLatin1String("YES") ? TRUE : FALSE;
        field.isinresponse = Text(f->Attribute("isinresponse")).toUpper() == QLatin1String("NO") ? FALSE : TRUE;
        fields.push_back(field);
    }
    cmd.SetFields(std::move(fields));

    for (const TiXmlElement* r = e->FirstChildElement("response"); r; r = r->NextSiblingElement("response"))
    {
        HartCommandResponse response;
        const QString level = Text(r->Attribute("level")).toUpper();
        // A missing or unknown level counts as an error.
        response.level = level == QLatin1String("SUCCESS")   ? HART_RESPONSE_SUCCESS
                         : level == QLatin1String("WARNING") ? HART_RESPONSE_WARNING
                                                             : HART_RESPONSE_ERROR;
        response.text = Text(r->Attribute("text"));
        cmd.SetResponse(static_cast<BYTE>(Number(r->Attribute("code")) & 0xFF), response);
    }
    cmd.UpdateLengths();
}
} // namespace

BOOL CHartDriver::LoadDriverDataFromResource(const Platform::CModuleResources& module, int resourceId,
                                             const QString& language, BOOL keepExisting)
{
    if (!module.HasData(resourceId))
        return FALSE;
    return LoadDriverDataFromText(module.LoadData(resourceId), language, keepExisting);
}

// Empty or unparsable text returns before ParseDriverData, so the tables loaded earlier survive
// it. Once the text parses, they are cleared unless keepExisting is set, even if the "hartdriver"
// element is absent.
BOOL CHartDriver::LoadDriverDataFromText(const QByteArray& xml, const QString& language, BOOL keepExisting)
{
    if (xml.isEmpty())
        return FALSE;
    TiXmlDocument doc("InternalResource.xml");
    if (!Platform::ParseXmlText(doc, xml))
        return FALSE;
    return ParseDriverData(doc.FirstChildElement("hartdriver"), language, keepExisting);
}

BOOL CHartDriver::ParseDriverData(const TiXmlElement* element, const QString& language, BOOL keepExisting)
{
    // Must come before the lock below: ClearCommands takes m_tableMutex itself, and that mutex is
    // not recursive.
    if (!keepExisting)
        ClearCommands();
    if (!element)
        return FALSE;
    const QByteArray lang = language.toUtf8();
    std::lock_guard<std::mutex> lock(m_tableMutex);
    if (const TiXmlElement* messages = element->FirstChildElement("messages"))
        for (const TiXmlElement* m = messages->FirstChildElement("message"); m; m = m->NextSiblingElement("message"))
        {
            const QString key = Text(m->Attribute("key"));
            // The language is the name of the attribute holding the text. A message without text
            // in that language is skipped, so an entry loaded earlier under the key stays.
            const QString text = lang.isEmpty() ? QString() : Text(m->Attribute(lang.constData()));
            if (!key.isEmpty() && !text.isEmpty())
                m_messages.insert(key, text);
        }
    const TiXmlElement* commands = element->FirstChildElement("commands");
    if (!commands)
        return TRUE;
    for (const TiXmlElement* c = commands->FirstChildElement("command"); c; c = c->NextSiblingElement("command"))
    {
        const int id = Number(c->Attribute("id")) & 0xFFFF;
        if (id > CommandSlots - 1)
        {
            m_logger.Error("cannot load invalid command ID %d", id);
            return FALSE;
        }
        // Empties the slot so that the new definition replaces the loaded one; commands the
        // document does not name stay as they are.
        if (keepExisting)
            m_commands[id].reset();
        if (m_commands[id])
            continue; // the same id twice in one document: the first definition stays
        auto cmd = std::make_unique<CHartCommand>();
        cmd->number = static_cast<WORD>(id);
        ReadCommand(c, *cmd);
        m_commands[id] = std::move(cmd);
    }
    return TRUE;
}

void CHartDriver::ClearCommands()
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (auto& slot : m_commands)
        slot.reset();
    m_messages.clear();
}

// Hands out a copy made under the lock, so the caller's command stays valid when the tables are
// reloaded. On failure out is reset and holds nothing from an earlier call.
BOOL CHartDriver::GetCommand(int number, CHartCommand& out) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    if (number < 0 || number >= CommandSlots || !m_commands[number])
    {
        out.Reset();
        return FALSE;
    }
    out.CopyFrom(*m_commands[number]);
    return TRUE;
}

std::vector<int> CHartDriver::GetCommandNumbers() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    std::vector<int> numbers;
    for (int i = 0; i < CommandSlots; ++i)
        if (m_commands[i])
            numbers.push_back(i);
    return numbers;
}

// An unknown key is returned as its own text, so the caller always has something to show.
QString CHartDriver::GetMessageText(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const auto it = m_messages.constFind(key);
    return it != m_messages.constEnd() ? it.value() : key;
}
