-- Program database: the device catalogue shared by the calibration program, the calculation
-- server, the transmitter plug-ins and the selection program.
-- Yes/No columns hold -1 (true) or 0 (false). Temperatures in degrees Celsius, pressures in bar.

CREATE TABLE Mas_Language (
  ID INTEGER PRIMARY KEY,
  Description TEXT NOT NULL            -- upper-case two-letter language code
);

-- Catalogue tables: one row per entry and language; the text lives in the Mas_ table.
CREATE TABLE Mas_Type (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_Pipesize (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_Pipesize_DPX (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_Cone (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_Float (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_FloatMaterial (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_Indicator (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);
CREATE TABLE Mas_ElectricOutputSignal (ID INTEGER PRIMARY KEY, Description TEXT NOT NULL);

CREATE TABLE TQS_Type (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE TABLE TQS_Pipesize (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE TABLE TQS_Cone (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE TABLE TQS_Float (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE TABLE TQS_FloatMaterial (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE TABLE TQS_Indicator (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE TABLE TQS_ElectricOutputSignal (TQS_ID INTEGER NOT NULL, FK_Description INTEGER NOT NULL, FK_Language INTEGER NOT NULL);
CREATE INDEX TQS_Type_ID ON TQS_Type (TQS_ID);
CREATE INDEX TQS_Pipesize_ID ON TQS_Pipesize (TQS_ID);
CREATE INDEX TQS_Cone_ID ON TQS_Cone (TQS_ID);
CREATE INDEX TQS_Float_ID ON TQS_Float (TQS_ID);
CREATE INDEX TQS_FloatMaterial_ID ON TQS_FloatMaterial (TQS_ID);
CREATE INDEX TQS_Indicator_ID ON TQS_Indicator (TQS_ID);
CREATE INDEX TQS_ElectricOutputSignal_ID ON TQS_ElectricOutputSignal (TQS_ID);

-- Extra data of the catalogue entries. The columns TavorDX, TavorD, TavorBX, TavorII and Lumo
-- mark the entries offered for that transmitter model; M2Special marks the special entries.
CREATE TABLE TQS_Type_Extra_Data (
  Id INTEGER PRIMARY KEY,
  Picture BLOB,
  GUI INTEGER NOT NULL DEFAULT 0,
  SortOrder INTEGER NOT NULL DEFAULT 0,
  BrisaGL_min REAL NOT NULL DEFAULT 0,
  BrisaGL_max REAL NOT NULL DEFAULT 0,
  MaxScaleDivisions INTEGER NOT NULL DEFAULT 0,
  M2Special INTEGER NOT NULL DEFAULT 0,
  TavorDX INTEGER NOT NULL DEFAULT 0, TavorD INTEGER NOT NULL DEFAULT 0, TavorBX INTEGER NOT NULL DEFAULT 0,
  TavorII INTEGER NOT NULL DEFAULT 0, Lumo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TQS_Pipesize_Extra_Data (
  TQS_ID INTEGER PRIMARY KEY,
  M2Special INTEGER NOT NULL DEFAULT 0,
  TavorDX INTEGER NOT NULL DEFAULT 0, TavorD INTEGER NOT NULL DEFAULT 0, TavorBX INTEGER NOT NULL DEFAULT 0,
  TavorII INTEGER NOT NULL DEFAULT 0, Lumo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TQS_Cone_Extra_Data (
  TQS_ID INTEGER PRIMARY KEY,
  M2Special INTEGER NOT NULL DEFAULT 0,
  TavorDX INTEGER NOT NULL DEFAULT 0, TavorD INTEGER NOT NULL DEFAULT 0, TavorBX INTEGER NOT NULL DEFAULT 0,
  TavorII INTEGER NOT NULL DEFAULT 0, Lumo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TQS_Float_Extra_Data (
  TQS_ID INTEGER PRIMARY KEY,
  TemperatureCorrection INTEGER NOT NULL DEFAULT 0,
  M2Special INTEGER NOT NULL DEFAULT 0,
  TavorDX INTEGER NOT NULL DEFAULT 0, TavorD INTEGER NOT NULL DEFAULT 0, TavorBX INTEGER NOT NULL DEFAULT 0,
  TavorII INTEGER NOT NULL DEFAULT 0, Lumo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TQS_FloatMaterial_Extra_Data (
  FloatMaterialId INTEGER PRIMARY KEY,
  TemperatureCorrectionTypeId INTEGER NOT NULL DEFAULT 0,
  M2Special INTEGER NOT NULL DEFAULT 0,
  TavorDX INTEGER NOT NULL DEFAULT 0, TavorD INTEGER NOT NULL DEFAULT 0, TavorBX INTEGER NOT NULL DEFAULT 0,
  TavorII INTEGER NOT NULL DEFAULT 0, Lumo INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TQS_Indicator_Extra_Data (
  TQS_ID INTEGER PRIMARY KEY,
  SortOrder INTEGER NOT NULL DEFAULT 0,
  M2Special INTEGER NOT NULL DEFAULT 0,
  TavorDX INTEGER NOT NULL DEFAULT 0, TavorD INTEGER NOT NULL DEFAULT 0, TavorBX INTEGER NOT NULL DEFAULT 0,
  TavorII INTEGER NOT NULL DEFAULT 0, Lumo INTEGER NOT NULL DEFAULT 0);

-- Electric output signals: type 0 allows every unit; otherwise the unit tables below list the
-- allowed unit ids of the substance database per type.
CREATE TABLE TQS_ElectricOutputSignal_Extra_Data (
  TQS_ID INTEGER PRIMARY KEY,
  TQS_EOS_TYPE INTEGER NOT NULL,
  mA_Min REAL NOT NULL DEFAULT 0,
  mA_Max REAL NOT NULL DEFAULT 0);
CREATE TABLE TQS_ElectricOutputSignal_FlowUnits (TQS_EOS_TYPE INTEGER NOT NULL, UnitId INTEGER NOT NULL);
CREATE TABLE TQS_ElectricOutputSignal_TemperatureUnits (TQS_EOS_TYPE INTEGER NOT NULL, UnitId INTEGER NOT NULL);
CREATE TABLE TQS_ElectricOutputSignal_PressureUnits (TQS_EOS_TYPE INTEGER NOT NULL, UnitId INTEGER NOT NULL);
CREATE TABLE TQS_ElectricOutputSignal_DensityUnits (TQS_EOS_TYPE INTEGER NOT NULL, UnitId INTEGER NOT NULL);
CREATE TABLE TQS_ElectricOutputSignal_ViscosityUnits (TQS_EOS_TYPE INTEGER NOT NULL, UnitId INTEGER NOT NULL);

-- Device families: a V-number mask ('?' any character, '*' the rest) and, for a family that
-- stands for several output families, their masks separated by ';'.
CREATE TABLE TQS_DEVICE_FAMILIES (
  DeviceFamily INTEGER PRIMARY KEY,
  VNumberMask TEXT NOT NULL,
  Output TEXT NOT NULL DEFAULT '',
  FK_Type INTEGER NOT NULL,
  SortOrder INTEGER NOT NULL);

-- Float data per float and float material: diameter in mm, mass in g, density in kg/l.
CREATE TABLE TQS_FLOAT_DATA (
  Float INTEGER NOT NULL,
  FloatMaterial INTEGER NOT NULL,
  FloatDiameter REAL NOT NULL,
  FloatMass REAL NOT NULL,
  FloatDensity REAL NOT NULL,
  IsHorizontal INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (Float, FloatMaterial));

-- Device data: one record per device family, cone, float and float material. Delta is the
-- ratio of the cone diameter at the float's position to the float diameter. Flows: PressureDrop
-- in mbar, StandardVF, Q_Max_Max and Q_Min in the unit FlowUnit (a flow-rate unit of the
-- substance database) for water or, for gas devices, air at standard conditions.
CREATE TABLE TQS_DEVICE_DATA (
  Id INTEGER PRIMARY KEY,
  Standard INTEGER NOT NULL DEFAULT 0,
  Liquid INTEGER NOT NULL DEFAULT 0,
  DeviceFamily INTEGER NOT NULL,
  V_Number TEXT NOT NULL,
  ConeId INTEGER NOT NULL,
  StandardVF REAL NOT NULL DEFAULT 0,
  FloatId INTEGER NOT NULL,
  FloatMaterialId INTEGER NOT NULL,
  PressureDrop REAL NOT NULL DEFAULT 0,
  MinPressure REAL NOT NULL DEFAULT 0,
  DampRequired REAL NOT NULL DEFAULT 0,
  ARU_Table TEXT NOT NULL,
  D_Max_Max_Percent REAL NOT NULL, D_Max_Max REAL NOT NULL,
  D_Max_Min_Percent REAL NOT NULL, D_Max_Min REAL NOT NULL,
  D_Min_Percent REAL NOT NULL, D_Min REAL NOT NULL,
  Ru_Min REAL NOT NULL, Ru_Max REAL NOT NULL,
  Prefer INTEGER NOT NULL DEFAULT 1,
  BrisaGlassLengthId INTEGER NOT NULL,
  BrisaGlassLengthOffset INTEGER NOT NULL DEFAULT 0,
  FlowUnit INTEGER NOT NULL,
  SpecialCone INTEGER NOT NULL DEFAULT 0,
  Q_Max_Max REAL NOT NULL DEFAULT 0,
  Q_Min REAL NOT NULL DEFAULT 0);

-- Device variants: the complete catalogue choice of the device page for one device data record.
CREATE TABLE TQS_DEVICE_VARIANTS (
  IsLiquid INTEGER NOT NULL,
  TypeId INTEGER NOT NULL,
  ConeSizeId INTEGER NOT NULL,
  ConeId INTEGER NOT NULL,
  FloatId INTEGER NOT NULL,
  FloatMaterialId INTEGER NOT NULL,
  IndicatorId INTEGER NOT NULL,
  EosId INTEGER NOT NULL,
  DeviceDataId INTEGER NOT NULL,
  TenPercent INTEGER NOT NULL DEFAULT 0,
  TavorIICode TEXT NOT NULL DEFAULT '');
CREATE INDEX TQS_DEVICE_VARIANTS_Type ON TQS_DEVICE_VARIANTS (TypeId, IsLiquid);
CREATE INDEX TQS_DEVICE_VARIANTS_Data ON TQS_DEVICE_VARIANTS (DeviceDataId);

-- Alpha-Ruppel tables: each name listed here is a table with the columns Delta, 001, 002, ...
CREATE TABLE TQS_ARU_TABLES (TableName TEXT NOT NULL, Description TEXT NOT NULL DEFAULT '');

-- Temperature correction curves: CorrectionFactor in percent per kelvin over Delta.
CREATE TABLE TQS_TEMPERATURE_CORRECTION (
  TemperatureCorrectionTypeId INTEGER NOT NULL,
  Delta REAL NOT NULL,
  CorrectionFactor REAL NOT NULL);

-- Scale length in mm over Delta per device family, phase, cone and float; Q is the flow of the
-- standard substance at that point in the device's flow unit.
CREATE TABLE TQS_BrisaGlassLength (
  DeviceFamily INTEGER NOT NULL,
  IsLiquid INTEGER NOT NULL,
  ConeId INTEGER NOT NULL,
  FloatId INTEGER NOT NULL,
  mm REAL NOT NULL,
  DELTA REAL NOT NULL,
  Q REAL NOT NULL);

-- Temperature (degrees Celsius) and pressure (bar gauge) ranges per type, pipe size and float
-- material; 0 stands for any pipe size or material.
CREATE TABLE TQS_Type_TP_Range (
  FK_Type INTEGER NOT NULL,
  FK_PipeSize INTEGER NOT NULL DEFAULT 0,
  FK_FloatMaterial INTEGER NOT NULL DEFAULT 0,
  T_MinMin REAL NOT NULL, T_MinMax REAL NOT NULL,
  T_MaxMin REAL NOT NULL, T_MaxMax REAL NOT NULL,
  P_MaxMin REAL NOT NULL, P_MaxMax REAL NOT NULL);

CREATE TABLE TQS_Pipesize_Float (FK_Pipesize INTEGER NOT NULL, FK_Float INTEGER NOT NULL);
CREATE TABLE TQS_SDF_Name (ID INTEGER PRIMARY KEY, SDFName TEXT NOT NULL);
CREATE TABLE TQS_Indicator_Scales (FK_Indicator INTEGER NOT NULL, FK_SDFName INTEGER NOT NULL);

CREATE TABLE TQS_REVISIONS (Revision TEXT NOT NULL, RevisionDate TEXT NOT NULL);
