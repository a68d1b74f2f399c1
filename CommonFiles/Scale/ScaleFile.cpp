// The scale file: reading and writing the element "scale" with its layers, dynamic data, row data
// and marking extras.
#include "Scale.h"

#include "ProgramEnvironment.h"
#include "ScaleText.h"
#include "ScaleTexts.h"
#include "ScaleXmlValues.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <QFile>

#include <tinyxml.h>

#include <algorithm>

namespace
{
// Choice compares words exactly, so attributes read through here match in whatever case the file
// has them.
QString Upper(const TiXmlElement* element, const char* name)
{
    return ScaleXml::Text(element, name).toUpper();
}

// A word of a closed list ("TOP" 2 ...); fallback for anything else.
int Choice(const QString& word, std::initializer_list<std::pair<const char*, int>> choices, int fallback)
{
    for (const auto& [text, value] : choices)
        if (word == QLatin1String(text))
            return value;
    // Callers use the fallback in two ways: as a plain default, or as a mark of an unknown word
    // that they then report as an error (base type and rest point type).
    return fallback;
}

void ReadMarkLine(const TiXmlElement* element, DynamicDataSet::MarkLine& line)
{
    line.length = ScaleXml::Int(element, "length");
    line.offset = ScaleXml::Int(element, "offset");
    line.width = ScaleXml::Int(element, "width");
}
} // namespace

bool CScale::WriteXml(TiXmlElement& element) const
{
    element.SetAttribute("width", m_width);
    element.SetAttribute("height", m_height);
    element.SetAttribute("offsetx", m_offsetX);
    element.SetAttribute("offsety", m_offsetY);
    element.SetAttribute("language", m_language.toUtf8().constData());
    // Layers go out in the order of m_layers, the order in which ReadXml appends them again.
    for (const auto& layer : m_layers)
    {
        // A slot may hold no layer; ReadXml allows for that too when it compares ids.
        if (!layer)
            continue;
        auto child = std::make_unique<TiXmlElement>("layer");
        layer->WriteXml(*child);
        // The document tree deletes its linked nodes, so ownership passes on here; until then the
        // unique_ptr frees the node if something throws.
        element.LinkEndChild(child.release());
    }
    return true;
}

bool CScale::Save(const QString& path) const
{
    TiXmlDocument doc;
    // The declared encoding has to agree with the toUtf8 conversions used for the attribute texts.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto root = std::make_unique<TiXmlElement>("scale");
    WriteXml(*root);
    doc.LinkEndChild(root.release());
    TiXmlPrinter printer;
    // The whole document is printed to memory first, so the file is touched by one write of the
    // finished text and its exact length.
    doc.Accept(&printer);
    QString reason;
    if (Platform::WriteFileAtomically(path, QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size())),
                                      &reason))
        return true;
    m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale not saved to '%s': %s", qUtf8Printable(path),
                qUtf8Printable(reason));
    return false;
}

// Reads, converts and parses the file, then hands the element "scale" to ReadXml. Failures up to
// the search for that element leave the current scale as it was, because no member is changed
// before. A failure inside ReadXml comes after the reset, so the caller then holds a partly filled
// scale.
bool CScale::Load(const QString& path, bool keepVariables, const QString& languageCode)
{
    QByteArray content;
    QString why;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, content, &why))
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale file '%s' not read: %s", qUtf8Printable(path),
                    qUtf8Printable(why));
        return false;
    }
    // Definitions of older installations are in the Windows Western code page.
    const QByteArray text = Platform::LegacyTextToUtf8(content);
    TiXmlDocument doc;
    // Without a tab size the parser keeps no line and column on the way; a faulty file is parsed
    // again for the place of its fault.
    doc.SetTabSize(0);
    // The reason in "why" completes the sentence of the log entry, so its wording has to follow
    // directly after the file name.
    if (!Platform::ParseXmlText(doc, text, &why))
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale file '%s' %s", qUtf8Printable(path), qUtf8Printable(why));
        return false;
    }
    const TiXmlElement* scale = doc.FirstChildElement("scale");
    if (!scale)
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale file '%s' has no element 'scale'", qUtf8Printable(path));
        return false;
    }
    // Symbol files lie beside the definition; a bare file name lies in the current folder.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // The separator stays at the end so that a file name can simply be appended: "C:\scales\a.xml"
    // gives "C:/scales/", and "a.xml" gives an empty folder. This has to be done before ReadXml,
    // which passes the folder on to the layers for their symbols.
    m_folder = slash < 0 ? QString() : path.left(slash + 1);
    m_folder.replace(u'\\', u'/');
    return ReadXml(scale, keepVariables, languageCode);
}

// Tells both the log and the user about a repeated layer id. It only reports; the layer is still
// added by ReadXml.
void CScale::ReportLayerIdTwice(const CScaleLayer& layer) const
{
    QString text = ScaleString(kTextLayerIdTwice);
    // The id is put in before the name, so a layer name that happens to contain "LAYER_ID" is not
    // altered.
    text.replace(QLatin1String("LAYER_ID"), QString::number(layer.GetId()));
    text.replace(QLatin1String("LAYER_NAME"), layer.GetName());
    m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "layer '%s' has the id %d of an earlier layer",
                qUtf8Printable(layer.GetName()), layer.GetId());
    ShowProgramMessage(text, ScaleCaption(kTextError), kPromptErrorStyle);
}

// Replaces the content by that of the element. With keepVariables, values entered before survive
// for variables of the same name, while names, friendly names and access levels come from the new
// file. A false result for a faulty data set leaves the layers read so far in place.
bool CScale::ReadXml(const TiXmlElement* element, bool keepVariables, const QString& languageCode)
{
    if (!element)
        return false;
    // Copies are taken before Reset, so the old values do not depend on what it leaves in
    // m_variables. Entries without a name or a value have nothing to carry over.
    QList<CScaleVariable> oldVariables;
    if (keepVariables)
        for (const CScaleVariable& variable : m_variables)
            if (!variable.m_name.isEmpty() && !variable.m_value.isEmpty())
                oldVariables.append(variable);
    // The returned pointer refers into oldVariables, which must therefore stay unchanged for the
    // rest of the method.
    auto findOld = [&oldVariables](const QString& name) -> const CScaleVariable* {
        for (const CScaleVariable& variable : oldVariables)
            if (variable.m_name == name)
                return &variable;
        return nullptr;
    };

    Reset(true);
    m_languageCode = languageCode;
    // A missing size becomes -1, which keeps it apart from a written 0; a missing offset simply
    // means 0.
    m_width = ScaleXml::Int(element, "width", -1);
    m_height = ScaleXml::Int(element, "height", -1);
    m_offsetX = ScaleXml::Int(element, "offsetx", 0);
    m_offsetY = ScaleXml::Int(element, "offsety", 0);
    m_language = ScaleXml::Text(element, "language");
    // The separator follows the language named in the file, not the languageCode passed by the
    // caller, which selects the language forms of the layer texts.
    m_separator = LanguageSeparator(m_language);

    for (const TiXmlElement* child = element->FirstChildElement("layer"); child;
         child = child->NextSiblingElement("layer"))
    {
        auto layer = std::make_unique<CScaleLayer>();
        // FALSE leaves the objects unsorted while they are added; one SortObjects call below does
        // it for the whole layer.
        if (!layer->ReadXml(child, m_folder, languageCode, FALSE))
            continue;
        // Id 0 stands for no id. If the counter is 2 and a layer brings id 7, the counter moves to
        // 8 and the next layer without an id gets 8. An id below the counter is kept as it is and
        // may repeat an earlier one, which the next loop finds.
        if (layer->GetId() == 0)
            layer->SetId(m_nextLayerId++);
        else if (layer->GetId() >= m_nextLayerId)
            m_nextLayerId = static_cast<uint16_t>(layer->GetId() + 1);
        // The new layer is not in m_layers yet, so it cannot match itself. The break limits this
        // to one message per layer.
        for (const auto& other : m_layers)
            if (other && other->GetId() == layer->GetId())
            {
                ReportLayerIdTwice(*layer);
                break;
            }
        for (const auto& object : layer->GetObjects())
        {
            // Only text objects name variables here; the cast gives null for lines, circles and
            // symbols.
            const auto* text = dynamic_cast<const CScaleText*>(object.get());
            if (!text || text->GetVariable().isEmpty())
                continue;
            CScaleVariable variable(text->GetVariable(), QString(), text->GetFriendlyName(), text->GetAccessLevel());
            // The variable starts with an empty value, and keeps it unless an old one of that name
            // was saved above.
            if (const CScaleVariable* old = findOld(variable.m_name))
                variable.m_value = old->m_value;
            StoreVariable(variable, variable.m_name);
        }
        layer->SortObjects();
        m_layers.push_back(std::move(layer));
    }

    if (const TiXmlElement* dynamic = element->FirstChildElement("dynamicdata"))
    {
        // Element "scaledata1" fills m_dataSet[0] and "scaledata2" fills m_dataSet[1]. Either may
        // be missing without affecting the other.
        for (int n = 1; n <= 2; ++n)
        {
            const QByteArray name = "scaledata" + QByteArray::number(n);
            const TiXmlElement* data = dynamic->FirstChildElement(name.constData());
            if (!data)
                continue;
            if (n == 2)
                m_hasSecondDataSet = true;
            DynamicDataSet& set = m_dataSet[n - 1];
            // A faulty set ends the whole reading, so row data and extras are not read after it.
            if (!ReadDataSet(data, set))
                return false;
            // A variable rest point has values under names of its own, such as "_RP1_SKT_" and
            // "RP1" for the first set. The layer loop restores only names used by text objects, so
            // these are carried over separately.
            if (keepVariables && set.restVisible && set.restType == DynamicDataSet::kRestVariable)
                for (const QString& restName : {QStringLiteral("_RP%1_SKT_").arg(n), QStringLiteral("RP%1").arg(n)})
                    if (const CScaleVariable* old = findOld(restName))
                        StoreVariable(*old, restName);
        }
        if (const TiXmlElement* rows = dynamic->FirstChildElement("rowdata"))
            ReadRowData(rows);
    }

    if (const TiXmlElement* extras = element->FirstChildElement("fobaextras"))
    {
        m_parameterSet = ScaleXml::Text(extras, "parameterset");
        m_markingTemplate = ScaleXml::Text(extras, "markustemplate");
    }
    return true;
}

// Fills one data set. Unknown alignment words fall back silently, but an unknown base or rest
// point type, or a missing required element, is logged and gives false. Fields set before that
// point keep their new values.
bool CScale::ReadDataSet(const TiXmlElement* element, DynamicDataSet& set)
{
    using ScaleXml::Double;
    using ScaleXml::Flag;
    using ScaleXml::Int;
    set.lineAlign = Choice(Upper(element, "linealign"),
                           {{"TOP", DynamicDataSet::kTop},
                            {"LEFT", DynamicDataSet::kLeft},
                            {"BOTTOM", DynamicDataSet::kBottom},
                            {"RIGHT", DynamicDataSet::kRight},
                            {"IN", DynamicDataSet::kIn},
                            {"OUT", DynamicDataSet::kOut}},
                           DynamicDataSet::kLeft);
    set.textPosX = Choice(Upper(element, "textposx"),
                          {{"LEFT", DynamicDataSet::kLeft}, {"RIGHT", DynamicDataSet::kRight}},
                          DynamicDataSet::kCenter);
    set.textPosY = Choice(Upper(element, "textposy"),
                          {{"TOP", DynamicDataSet::kTop}, {"BOTTOM", DynamicDataSet::kBottom}},
                          DynamicDataSet::kCenter);
    set.textCorrectionScheme = Choice(Upper(element, "textcorrectionscheme"),
                                      {{"JUMP_UP", DynamicDataSet::kJumpUp},
                                       {"JUMP_DOWN", DynamicDataSet::kJumpDown},
                                       {"SCHEME_SPREAD_X", DynamicDataSet::kSpreadX}},
                                      DynamicDataSet::kSpreadY);
    set.baseType = Choice(Upper(element, "type"),
                          {{"LINE", DynamicDataSet::kBaseLine}, {"CIRCLE", DynamicDataSet::kBaseCircle}},
                          DynamicDataSet::kBaseUndefined);
    // The type decides which child element is required, and the same name serves the search and
    // the error message.
    const char* baseName = nullptr;
    if (set.baseType == DynamicDataSet::kBaseLine)
        baseName = "linebase";
    else if (set.baseType == DynamicDataSet::kBaseCircle)
        baseName = "circlebase";
    else
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale data of unknown type '%s'",
                    qUtf8Printable(ScaleXml::Text(element, "type")));
        return false;
    }
    const TiXmlElement* base = element->FirstChildElement(baseName);
    if (!base)
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale data without '%s'", baseName);
        return false;
    }
    // Only the fields of the chosen base are set; those of the other kind keep what they held, so
    // readers have to look at baseType first.
    if (set.baseType == DynamicDataSet::kBaseLine)
    {
        set.xMin = Int(base, "xmin");
        set.yMin = Int(base, "ymin");
        set.xMax = Int(base, "xmax");
        set.yMax = Int(base, "ymax");
    }
    else
    {
        set.centreX = Int(base, "x");
        set.centreY = Int(base, "y");
        set.radius = Int(base, "radius");
        set.alphaMin = Double(base, "alphamin");
        set.alphaMax = Double(base, "alphamax");
    }
    // Scale positions are written with a decimal point, whatever the locale.
    set.sktMin = Double(base, "sktmin");
    // Both kinds of base carry the scale range, hence it is read outside the branches.
    set.sktMax = Double(base, "sktmax");

    // The rest point is optional, but once the element exists its type must be known. Without the
    // element only restVisible is cleared, so that flag has to be checked before the other rest
    // fields are used.
    if (const TiXmlElement* rp = element->FirstChildElement("rp"))
    {
        set.restType = Choice(Upper(rp, "type"),
                              {{"FIXED", DynamicDataSet::kRestFixed}, {"VARIABLE", DynamicDataSet::kRestVariable}},
                              DynamicDataSet::kRestNone);
        if (set.restType == DynamicDataSet::kRestNone)
        {
            m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "rest point of unknown type '%s'",
                        qUtf8Printable(ScaleXml::Text(rp, "type")));
            return false;
        }
        set.restSkt = Double(rp, "skt");
        set.restVisible = Flag(rp, "isvisible");
        set.restLineLength = Int(rp, "linelength");
        set.restLineOffset = Int(rp, "lineoffset");
        set.restLineWidth = Int(rp, "linewidth");
        set.restLineCanGrow = Flag(rp, "linecangrow");
    }
    else
        set.restVisible = false;

    const TiXmlElement* lines[3] = {element->FirstChildElement("bigline"), element->FirstChildElement("mediumline"),
                                    element->FirstChildElement("smallline")};
    const TiXmlElement* label = element->FirstChildElement("qtext");
    // All three mark lines and the label are checked together, before ReadMarkLine and the reads
    // below use the pointers without a test.
    if (!lines[0] || !lines[1] || !lines[2] || !label)
    {
        m_log.LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "scale data without mark lines or flow labels");
        return false;
    }
    ReadMarkLine(lines[0], set.bigLine);
    // Growing is a property of the whole set, but it is written on the big line only.
    set.canGrow = Flag(lines[0], "cangrow");
    ReadMarkLine(lines[1], set.mediumLine);
    ReadMarkLine(lines[2], set.smallLine);

    set.labelOffsetX = Int(label, "offsetx");
    set.labelOffsetY = Int(label, "offsety");
    set.labelLineOffset = Int(label, "offsetline");
    set.textSize = Int(label, "textsize");
    set.fontName = ScaleXml::Text(label, "fontname").left(63);
    // This word is compared as written, without Upper, so only the capital forms match and others
    // give kLeft.
    set.labelAlign = Choice(ScaleXml::Text(label, "align"),
                            {{"RIGHT", DynamicDataSet::kRight},
                             {"TOP", DynamicDataSet::kTop},
                             {"BOTTOM", DynamicDataSet::kBottom},
                             {"CENTER", DynamicDataSet::kCenter}},
                            DynamicDataSet::kLeft);
    set.labelOrientation = Int(label, "orientation");
    return true;
}

void CScale::ReadRowData(const TiXmlElement* element)
{
    const QString charWidth = ScaleXml::Text(element, "charwidth");
    // A missing width leaves m_rowCharWidth alone. A given one must lie in 1 to 1500: 1500 is
    // kept, while 1501, 0 or a text that is no number gives the default.
    if (!charWidth.isEmpty())
    {
        const int width = ScaleXml::ParseInt(charWidth.toUtf8(), 0);
        m_rowCharWidth = width >= 1 && width <= 1500 ? width : kDefaultRowCharWidth;
    }
    int count = 0;
    for (const TiXmlElement* child = element->FirstChildElement("variable"); child && count < kMaxFileRowVariables;
         child = child->NextSiblingElement("variable"))
    {
        const char* name = child->GetText();
        // The count moves only for a name that is not empty, so the names fill the slots without
        // gaps and empty elements do not use up the limit. Slots beyond the last name are not
        // touched.
        if (name && *name)
            m_rowVariables[count++] = Platform::DecodeUtf8(name);
    }
}
