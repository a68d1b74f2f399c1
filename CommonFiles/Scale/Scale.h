// The reference-scale document: the drawing engraved or printed on a flow meter's scale. It holds
// the scale's size and offset, its layers of objects, two dynamic data sets that say where the flow
// marks of up to two calculations go, the named variables whose values fill text objects, and the
// extras of the marking devices. It reads scale definition files (".ska") and writes scale files
// (".skl"), and builds the flow marks into the layers "_DYNAMIC1_" and "_DYNAMIC2_".
//
// Geometry is in whole hundredths of a millimetre with y upwards. The document is used on the
// user-interface thread only.
#pragma once

#include "DynamicDataSet.h"
#include "ScaleLayer.h"
#include "ScaleVariable.h"
#include "TraceLog.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CScaleLine;
class CScaleText;
class TiXmlElement;

class CScale
{
public:
    static constexpr int kRowVariableCount = 30;
    static constexpr int kMaxFileRowVariables = 29;
    static constexpr int kDefaultRowCharWidth = 200;
    static constexpr uint16_t kNoSelection = 0xFFFF;

    CScale();
    virtual ~CScale();
    CScale(const CScale&) = delete;
    CScale& operator=(const CScale&) = delete;

    // Deletes every layer, returns size, offsets, language, data sets, extras, row data and the
    // selection to their defaults and, with clearVariables, empties the variables. The folder stays.
    void Reset(bool clearVariables);

    // A new layer with the next layer id, visible and printable, sortorder = its id, appended.
    CScaleLayer* AddLayer(const QString& name);
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    CScaleLayer* GetLayer(int index) const { return m_layers[static_cast<size_t>(index)].get(); }
    // The first layer of that name; none when no layer has it.
    CScaleLayer* FindLayer(const QString& name) const;
    // The object with that id in the first layer with that id (both as 16-bit values); none when
    // there is no such layer or object.
    CScaleObject* FindObject(int layerId, int objectId) const;
    // TRUE when a layer outlines the scale's border.
    bool HasScaleBorder() const;

    void SetSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    const QString& GetLanguage() const { return m_language; }
    // The folder of the file last loaded, with a trailing "/"; symbol files are looked up there.
    const QString& GetFolder() const { return m_folder; }
    // The language code the last file was read with ("de", "en").
    const QString& GetLanguageCode() const { return m_languageCode; }
    uint16_t GetNextLayerId() const { return m_nextLayerId; }

    uint16_t GetSelectedLayerId() const { return m_selectedLayerId; }
    uint16_t GetSelectedObjectId() const { return m_selectedObjectId; }
    void SetSelection(int layerId, int objectId);
    CScaleObject* GetSelectedObject() const;

    // Data set 0 or 1 (scaledata1, scaledata2).
    DynamicDataSet& GetDataSet(int index) { return m_dataSet[index]; }
    const DynamicDataSet& GetDataSet(int index) const { return m_dataSet[index]; }
    bool HasSecondDataSet() const { return m_hasSecondDataSet; }
    int GetRowCharWidth() const { return m_rowCharWidth; }
    // The 30 row variable names, in order; unused ones are empty.
    const QString& GetRowVariable(int index) const { return m_rowVariables[index]; }
    const QString& GetParameterSet() const { return m_parameterSet; }
    const QString& GetMarkingTemplate() const { return m_markingTemplate; }

    // Writes the element "scale": its attributes and its layers (an element is always given here).
    // The data sets, row data and extras are not written.
    bool WriteXml(TiXmlElement& element) const;
    // Reads an element "scale" into the reset document; with keepVariables the values of variables
    // that the new content defines again are taken over. False without element, or when the
    // "dynamicdata" is faulty (what was read so far stays).
    bool ReadXml(const TiXmlElement* element, bool keepVariables, const QString& languageCode);
    // Parses the file and reads its first "scale" element; false (document untouched) when the file
    // cannot be read or parsed or has no "scale" element.
    bool Load(const QString& path, bool keepVariables, const QString& languageCode);
    // Writes the scale into the file (replaced as a whole); false when it could not be written.
    bool Save(const QString& path) const;

    // The text that replaces a variable: "?" for an empty name; "DATE": today's date; "Q<set>_<n>":
    // the flow value of point n of set 1 or 2 with the set's common number of decimals and the
    // decimal separator of the scale's language; any other name: the variable's value, "?" when
    // there is none.
    virtual QString GetVariableText(const QString& name) const;
    // Replaces the value of an existing variable; false for an empty name or an unknown one.
    virtual bool SetVariable(const QString& name, const QString& value);
    QString GetText(const QString& name) const { return GetVariableText(name); }
    // Copies the first variable of that name; false for an empty name or when there is none.
    bool FindVariable(const QString& name, CScaleVariable& out) const;
    // Names the variable and replaces the first one of that name by it, or appends it.
    void StoreVariable(CScaleVariable variable, const QString& name);
    const QList<CScaleVariable>& GetVariables() const { return m_variables; }

    // Builds the mark layers of both data sets from their points (sorted descending in place);
    // defaults supplies values of missing rest-point variables. False (and the second set not
    // built) when the flow values of the first set do not fall strictly.
    bool BuildDynamicLayers(bool autoSubdivisions, bool resolveOverlaps, const QMap<QString, QString>* defaults);
    // Whether labels of the set's layer overlap each other or a horizontal mark (set index 0 or 1);
    // ResolveOverlaps moves them apart; CheckOverlaps does either.
    bool HasOverlaps(int setIndex) { return CheckOverlaps(setIndex, false); }
    bool ResolveOverlaps(int setIndex) { return CheckOverlaps(setIndex, true); }
    bool CheckOverlaps(int setIndex, bool resolve);

    // A mark of set setNumber (1 or 2) at the scale position with its label; false when the
    // position lies outside the base.
    bool AddMark(CScaleLayer& layer, DynamicDataSet& set, int setNumber, double skt, int length, int width,
                 int offset, const QString& variable, const QString& friendlyName, const QString& text,
                 int sortorder);
    // The mark line of set setNumber at the scale position: point 1 the outer end, point 2 the end
    // at the base; none when the position lies outside the base or the base is unusable.
    std::unique_ptr<CScaleLine> CreateMarkLine(double skt, int length, int offset, int setNumber) const;
    // The medium and small marks between neighbouring flow marks; false when no flow step is found.
    bool AddIntermediateMarks(bool autoSubdivisions, CScaleLayer& layer, DynamicDataSet& set, int setNumber);
    // Step count and scale factor of the set's positive flow values (flow step = step / factor).
    static void GetDivision(const DynamicDataSet& set, int& step, double& factor);
    void SeparateLabels(const DynamicDataSet& set, CScaleText& a, CScaleText& b) const;
    void MoveLabelOffLine(const DynamicDataSet& set, CScaleText& label, const CScaleLine& line) const;

    // The automatic text of a flow value ("%0.6f", trailing zeros and a bare separator removed) and
    // its number of decimals.
    static QString AutoFormat(double value, QChar separator);
    static int AutoFormatDecimals(double value);
    // The decimal separator of a language name of the scale file ("german" ','; "" '.').
    static QChar LanguageSeparator(const QString& language);

private:
    bool ReadDataSet(const TiXmlElement* element, DynamicDataSet& set);
    void ReadRowData(const TiXmlElement* element);
    int LabelWidth(const DynamicDataSet& set, int setNumber, const QMap<QString, QString>* defaults) const;
    bool BuildSet(int setNumber, bool autoSubdivisions, bool resolveOverlaps, const QMap<QString, QString>* defaults);
    void ReportLayerIdTwice(const CScaleLayer& layer) const;

    mutable CTraceLogger m_log;
    int m_width = -1;
    int m_height = -1;
    int m_offsetX = 0;
    int m_offsetY = 0;
    QString m_language;
    QChar m_separator = u',';
    QString m_folder;
    QString m_languageCode;
    uint16_t m_nextLayerId = 1;
    uint16_t m_selectedLayerId = kNoSelection;
    uint16_t m_selectedObjectId = kNoSelection;
    DynamicDataSet m_dataSet[2];
    QList<CScaleVariable> m_variables;
    int m_rowCharWidth = kDefaultRowCharWidth;
    QString m_rowVariables[kRowVariableCount];
    QString m_parameterSet;
    QString m_markingTemplate;
    bool m_hasSecondDataSet = false;
    std::vector<std::unique_ptr<CScaleLayer>> m_layers;
};
