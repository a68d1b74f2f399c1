// Units that users define for themselves for the six quantities (volume flow, mass flow,
// temperature, pressure, density, viscosity): a name with the conversion a physical value carries.
// One list per process, kept in "UserUnits.xml" in the program folder; the calibration document adds
// the user units of a loaded document. User units are told apart from database units by the prefix
// "* " of their names.
#pragma once

#include <QList>
#include <QString>

class CTqsData;

struct UserUnit
{
    QString UnitName;
    double ConversionFactor = 0.0;
    double ConversionOffset = 0.0;
    int ConversionFlags = 0;
    int group = 0; // UserUnitGroup

    void Reset() { *this = UserUnit(); }
    bool operator==(const UserUnit&) const = default;
};

// The name in the list's form: leading '*', blanks and tabs removed, then "* " before the rest.
QString NormalizeUserUnitName(const QString& name);

class CUserUnitList
{
public:
    CUserUnitList() = default;
    virtual ~CUserUnitList();

    void RemoveAll();
    // Index of the first unit with the same normalised name, group, factor, offset and flags; -1.
    int Find(const UserUnit& unit) const;
    int FindUnit(const QString& name, int group, double factor, double offset, int flags) const;
    // Index of an equal unit, else of the appended unit; -1 (nothing added) for an empty name or a
    // unit that cannot convert: a factor of 0 or a factor or offset that is no finite number.
    int Add(const UserUnit& unit);
    int AddUnit(const QString& name, int group, double factor, double offset, int flags);

    int GetCount() const { return static_cast<int>(m_units.size()); }
    // A copy of the unit; an empty unit for an index outside the list.
    UserUnit GetUnit(int index) const;
    QList<UserUnit> GetUnitsOfGroup(int group) const;

    // Replaces the list by the file's units (an empty path: the program folder's "UserUnits.xml"),
    // then lets the document register its units. A file that cannot be read or parsed keeps the list;
    // a wrong root or version empties it; both give false. Units that cannot convert are left out.
    bool Load(const QString& path, QString* error = nullptr);
    // Writes the list, replacing the file atomically; false when it could not be written.
    bool Save(const QString& path, QString* error = nullptr) const;

    static QString DefaultPath();

    // The document whose user units Load registers (none until the program sets it).
    void SetDocument(CTqsData* document) { m_pDocument = document; }
    CTqsData* GetDocument() const { return m_pDocument; }

private:
    CTqsData* m_pDocument = nullptr;
    QList<UserUnit> m_units;
};
