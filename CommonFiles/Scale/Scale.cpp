/*
 * Keeps the scale's layers, selection and named variables in memory and turns variable names into
 * the texts to be shown. Reset sets the starting state for the constructor and clears the layers
 * again in the destructor. Layers get ascending ids from AddLayer, and the selection is stored as
 * a pair of ids that is looked up at each use. GetVariableText answers from the date, the flow
 * points of the data sets or the variable list; flow labels take their decimals from AutoFormat
 * and their separator from the scale's language.
 */
#include "Scale.h"

#include "ScaleXmlValues.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

CScale::CScale() : m_log(CTraceLog::GetInstance()->GetLogger("CScale", LOG_PARENT))
{
    Reset(true);
}

CScale::~CScale()
{
    Reset(true);
}

void CScale::Reset(bool clearVariables)
{
    m_layers.clear();
    m_nextLayerId = 1;
    m_width = -1;
    m_height = -1;
    m_offsetX = 0;
    m_offsetY = 0;
    m_language = QStringLiteral("german");
    // Derived from m_language, so it must be set again whenever the language changes;
    // GetVariableText uses only this stored character.
    m_separator = LanguageSeparator(m_language);
    m_hasSecondDataSet = false;
    m_selectedLayerId = kNoSelection;
    m_selectedObjectId = kNoSelection;
    m_dataSet[0].Reset();
    m_dataSet[1].Reset();
    if (clearVariables)
        m_variables.clear();
    m_parameterSet.clear();
    m_markingTemplate.clear();
    m_rowCharWidth = kDefaultRowCharWidth;
    for (QString& name : m_rowVariables)
        name.clear();
}

CScaleLayer* CScale::AddLayer(const QString& name)
{
    auto layer = std::make_unique<CScaleLayer>();
    layer->SetId(m_nextLayerId++);
    layer->SetName(name);
    layer->SetVisible(TRUE);
    layer->SetPrintable(TRUE);
    layer->SetScaleBorder(FALSE);
    // Reads the id back, so SetId has to come first.
    layer->SetSortOrder(layer->GetId());
    m_layers.push_back(std::move(layer));
    // The layer is held by a unique_ptr, so this pointer stays valid when the vector grows, but
    // not after Reset.
    return m_layers.back().get();
}

CScaleLayer* CScale::FindLayer(const QString& name) const
{
    for (const auto& layer : m_layers)
        if (layer && layer->GetName() == name)
            return layer.get();
    return nullptr;
}

CScaleObject* CScale::FindObject(int layerId, int objectId) const
{
    for (const auto& layer : m_layers)
        if (layer && layer->GetId() == static_cast<uint16_t>(layerId))
            return layer->FindObject(static_cast<uint16_t>(objectId));
    return nullptr;
}

bool CScale::HasScaleBorder() const
{
    for (const auto& layer : m_layers)
        if (layer && layer->IsScaleBorder())
            return true;
    return false;
}

void CScale::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CScale::SetSelection(int layerId, int objectId)
{
    // The cast turns -1 into 0xFFFF, which is kNoSelection.
    m_selectedLayerId = static_cast<uint16_t>(layerId);
    m_selectedObjectId = static_cast<uint16_t>(objectId);
}

CScaleObject* CScale::GetSelectedObject() const
{
    return FindObject(m_selectedLayerId, m_selectedObjectId);
}

// --- Variables ------------------------------------------------------------------------------------

bool CScale::FindVariable(const QString& name, CScaleVariable& out) const
{
    if (name.isEmpty())
        return false;
    for (const CScaleVariable& variable : m_variables)
        if (variable.m_name == name)
        {
            out = variable;
            return true;
        }
    return false;
}

void CScale::StoreVariable(CScaleVariable variable, const QString& name)
{
    // The name is set first, so the stored entry is found under it whatever name the copy carried.
    variable.m_name = name;
    for (CScaleVariable& existing : m_variables)
        if (existing.m_name == name)
        {
            existing = variable;
            return;
        }
    m_variables.append(variable);
}

bool CScale::SetVariable(const QString& name, const QString& value)
{
    CScaleVariable variable;
    if (!FindVariable(name, variable))
        return false;
    // Works on a full copy of the variable, so its other fields survive when StoreVariable
    // replaces the entry.
    variable.m_value = value;
    StoreVariable(variable, name);
    return true;
}

QString CScale::AutoFormat(double value, QChar separator)
{
    // Only infinity lies beyond the largest double. NaN fails both comparisons and reaches its own
    // test.
    if (value < -std::numeric_limits<double>::max())
        return QStringLiteral("-INF");
    if (value > std::numeric_limits<double>::max())
        return QStringLiteral("INF");
    if (std::isnan(value))
        return QStringLiteral("NaN");
    QString text = QString::number(value, 'f', 6);
    text.replace(u'.', separator);
    while (text.endsWith(u'0'))
        text.chop(1);
    // A whole number loses all its decimals: 100 goes from "100.000000" to "100.", then to "100.0"
    // and finally to "100". The separator stops the loop above from eating the zeros of 100
    // itself.
    if (text.endsWith(separator))
        text.append(u'0');
    if (text.size() >= 3 && text.endsWith(QString(separator) + u'0'))
        text.chop(2);
    return text;
}

int CScale::AutoFormatDecimals(double value)
{
    const QString text = AutoFormat(value, u'.');
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
}

QChar CScale::LanguageSeparator(const QString& language)
{
    // The language is a locale name of the C library ("german", "english", "french"); a name that
    // is no language keeps the point.
    const QString name = language.trimmed().toLower();
    if (name.isEmpty())
        return u'.';
    // Starts after C, which skips the entries that are no real language.
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l)
    {
        const auto candidate = static_cast<QLocale::Language>(l);
        if (QLocale::languageToString(candidate).toLower() == name)
            return QLocale(candidate).decimalPoint().at(0);
    }
    // Accepts language codes as well, so "de" gives the same comma as "german".
    const QLocale::Language byCode = QLocale::codeToLanguage(name);
    if (byCode != QLocale::AnyLanguage && byCode != QLocale::C)
        return QLocale(byCode).decimalPoint().at(0);
    return u'.';
}

QString CScale::GetVariableText(const QString& name) const
{
    if (name.isEmpty())
        return QStringLiteral("?");
    if (name == QLatin1String("DATE"))
        return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (name.size() >= 4 && name[0] == u'Q' && name[2] == u'_' && name.back().isDigit())
    {
        // "Q<set>_<point>": a flow label.
        if (name[1] != u'1' && name[1] != u'2')
            return QStringLiteral("?");
        const int index = ScaleXml::ParseInt(name.mid(3).toUtf8(), 0);
        if (index < 0 || index >= DynamicDataSet::kPointCount)
            return QStringLiteral("?");
        const DynamicDataSet& set = m_dataSet[name[1] == u'1' ? 0 : 1];
        int decimals = 0;
        // All labels of a set share the largest number of decimals: with flows 2.5 and 10 in a
        // German scale, the second label reads "10,0".
        for (const ScalePoint& point : set.points)
            decimals = std::max(decimals, AutoFormatDecimals(point.q));
        QString text = QString::number(set.points[index].q, 'f', decimals);
        text.replace(u'.', m_separator);
        return text;
    }
    CScaleVariable variable;
    return FindVariable(name, variable) ? variable.m_value : QStringLiteral("?");
}
