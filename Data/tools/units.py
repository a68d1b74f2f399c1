"""Unit tables of the substance database.

A value in a unit converts into the quantity's base unit as value * factor + a. Base units:
kelvin with 273 as the offset of degrees Celsius (the programs' norm, not 273.15), bar, kg/l,
mPa s; volume flows l/h and mass flows kg/h (a volume flow times the density in kg/l gives kg/h),
standard-volume flows normal litres per hour (0 degrees Celsius, 1.013 bar), masses kg, volumes l.

Each row names the transmitter models that know the unit with the unit's HART code; for the other
models it names the unit to convert into and whether that unit is the same one under another name
(then the value is only relabelled).
"""

ALL = ('TavorDX', 'TavorD', 'TavorBX', 'TavorB', 'TavorII', 'Lumo')
TAVOR_B = ('TavorB', 'TavorII')  # the TavorB transmitter's unit codes


def models(*names):
    return tuple(names)


def all_but(*names):
    return tuple(m for m in ALL if m not in names)


class Unit:
    def __init__(self, uid, dimension, factor, a=0.0, hart=-1, known=ALL, fallback=0, skip=False,
                 mirentol=True, **extra):
        self.id, self.dimension, self.factor, self.a = uid, dimension, factor, a
        self.hart, self.known, self.fallback, self.skip = hart, known if hart >= 0 else (), fallback, skip
        self.mirentol, self.extra = mirentol, extra

    def model_columns(self):
        cols = {}
        for m in ALL:
            if m in self.known:
                cols[m], cols[m + '_UM'], cols[m + '_UM_SKIP_CONVERSION'] = self.hart, 0, 0
            else:
                cols[m] = -1
                cols[m + '_UM'] = self.fallback
                cols[m + '_UM_SKIP_CONVERSION'] = -1 if self.skip else 0
        return cols


F_C = 5.0 / 9.0
STD20 = 273.0 / 293.0                      # normal litre per litre at 20 degrees Celsius
SCF = 28.316846592 * (273.0 / (273.0 + (60.0 - 32.0) * F_C)) * (1.01325 / 1.013)  # normal l per scf
GAL_US = 3.785411784
GAL_IMP = 4.54609
FT3 = 28.316846592
LB = 0.45359237
BBL = 158.987294928

TEMPERATURE = [
    Unit(1, '°C', 1.0, a=273.0, hart=32),
    Unit(2, 'K', 1.0, a=0.0, hart=35),
    Unit(3, '°F', F_C, a=273.0 - 32.0 * F_C, hart=33, known=all_but('TavorB', 'TavorII'), fallback=1),
    Unit(4, '°R', F_C, a=-0.15, hart=34, known=models('TavorDX'), fallback=1),
]

PRESSURE = [
    Unit(2, 'bar', 1.0, hart=7),
    Unit(1, 'mbar', 0.001, hart=8),
    Unit(3, 'psi', 0.0689475729316836, hart=6),
    Unit(4, 'kPa', 0.01, hart=12),
    Unit(5, 'MPa', 10.0, hart=237, known=all_but('TavorB', 'TavorII'), fallback=2),
    Unit(6, 'Pa', 1e-05, hart=11, known=models('TavorDX', 'TavorBX', 'Lumo'), fallback=4),
    Unit(7, 'kg/cm²', 0.980665, hart=10, known=models('TavorDX', 'TavorD', 'TavorBX'), fallback=2),
    Unit(8, 'atm', 1.01325, hart=14, known=models('TavorDX'), fallback=2),
    Unit(9, 'mmHg', 0.00133322387415, hart=5, known=models('TavorDX'), fallback=1),
    Unit(10, 'mmWS', 9.80665e-05, hart=239, known=models('TavorDX'), fallback=1),
    Unit(11, 'inH2O', 0.0024908891, hart=238, known=models('TavorDX'), fallback=1),
    Unit(12, 'hPa', 0.001, fallback=1, skip=True),
]

DENSITY = [
    Unit(27, 'kg/l', 1.0, hart=96, Aggregate='LG'),
    Unit(29, 'kg/m³', 0.001, hart=92, Aggregate='LG'),
    Unit(28, 'g/cm³', 1.0, hart=91, known=all_but('TavorB', 'TavorII'), fallback=27, skip=True,
         Aggregate='L'),
    Unit(30, 'g/l', 0.001, hart=97, known=models('TavorDX', 'TavorBX', 'Lumo'), fallback=29, skip=True,
         Aggregate='G'),
    Unit(31, 'lb/ft³', LB / FT3, hart=94, known=models('TavorDX', 'TavorD', 'TavorBX'), fallback=29,
         Aggregate='LG'),
    Unit(32, 'lb/gal', LB / GAL_US, hart=93, known=models('TavorDX'), fallback=27, Aggregate='L'),
    # a normal density given for 20 degrees Celsius instead of 0
    Unit(40, 'kg/m³ (20 °C)', 0.001 * 293.0 / 273.0, fallback=29, Aggregate='G'),
]

VISCOSITY = [
    Unit(1, 'mPa s', 1.0, fallback=3, skip=True, MultiDensity=0),
    Unit(3, 'cP', 1.0, hart=55, MultiDensity=0),
    Unit(2, 'Pa s', 1000.0, fallback=3, MultiDensity=0),
    Unit(5, 'cSt', 1.0, hart=54, MultiDensity=-1),
    Unit(4, 'mm²/s', 1.0, fallback=5, skip=True, MultiDensity=-1),
    Unit(6, '°Engler', 1.0, fallback=5, MultiDensity=0),
    # the production database keeps a value's unit in 16 characters
    Unit(7, 's Saybold Univ.', 1.0, fallback=5, MultiDensity=0),
    Unit(8, 's Redwood No. 1', 1.0, fallback=5, MultiDensity=0),
]


def flow(uid, dim, factor, hart, known=ALL, fallback=0, aggregate='LG', flow_type='V',
         reference='', standard=False, mirentol=True, skip=False):
    return Unit(uid, dim, factor, hart=hart, known=known, fallback=fallback, skip=skip,
                mirentol=mirentol, Aggregate=aggregate, FlowType=flow_type, Reference=reference,
                IsStandardVolumeReference=-1 if standard else 0, IsNormVolume=-1 if standard else 0)


REF20 = '20 °C, 1,013 bar abs.'
REF60F = '60 °F, 14,696 psia'
TAVOR_ALL_BUT_B = all_but('TavorB', 'TavorII')

FLOW = [
    flow(2, 'l/h', 1.0, 138),
    flow(3, 'l/min', 60.0, 17),
    flow(6, 'l/s', 3600.0, 24, known=TAVOR_ALL_BUT_B, fallback=3),
    flow(7, 'm³/h', 1000.0, 19),
    flow(9, 'm³/min', 60000.0, 131, known=TAVOR_ALL_BUT_B, fallback=7),
    flow(88, 'm³/s', 3600000.0, 28, known=models('TavorDX', 'TavorBX', 'Lumo'), fallback=9),
    flow(89, 'm³/d', 1000.0 / 24.0, 29, known=models('TavorDX', 'TavorD', 'TavorBX', 'Lumo'), fallback=7),
    flow(10, 'ml/h', 0.001, -1, fallback=2),
    flow(11, 'ml/min', 0.06, -1, fallback=3),
    flow(12, 'US gal/min', GAL_US * 60.0, 16, aggregate='L'),
    flow(13, 'US gal/h', GAL_US, 136, known=models('TavorDX', 'TavorD', 'TavorBX'), fallback=2,
         aggregate='L'),
    flow(14, 'Imp gal/min', GAL_IMP * 60.0, 18, known=models('TavorDX'), fallback=3, aggregate='L'),
    flow(15, 'ft³/h', FT3, 130, known=models('TavorDX', 'TavorBX'), fallback=7),
    flow(16, 'ft³/min', FT3 * 60.0, 15, known=models('TavorDX', 'TavorD', 'TavorBX'), fallback=9),
    flow(17, 'bbl/h', BBL, 134, known=models('TavorDX'), fallback=7, aggregate='L', mirentol=False),
    flow(74, 'kg/h', 1.0, 75, flow_type='M'),
    flow(75, 'kg/min', 60.0, 74, flow_type='M'),
    flow(76, 'kg/s', 3600.0, 73, known=TAVOR_ALL_BUT_B, fallback=75, flow_type='M'),
    flow(77, 't/h', 1000.0, 78, aggregate='L', flow_type='M'),
    flow(78, 'g/h', 0.001, 72, known=models('TavorDX', 'TavorBX', 'Lumo'), fallback=74, flow_type='M'),
    flow(79, 'g/min', 0.06, 71, known=models('TavorDX', 'TavorD', 'TavorBX', 'Lumo'), fallback=74,
         flow_type='M'),
    flow(80, 'g/s', 3.6, 70, known=models('TavorDX', 'TavorBX'), fallback=75, flow_type='M'),
    flow(81, 'kg/d', 1.0 / 24.0, 76, known=models('TavorDX'), fallback=74, flow_type='M'),
    flow(82, 't/d', 1000.0 / 24.0, 79, known=models('TavorDX'), fallback=77, aggregate='L',
         flow_type='M'),
    flow(83, 'lb/h', LB, 82, known=models('TavorDX', 'TavorD', 'TavorBX'), fallback=74, flow_type='M'),
    flow(84, 'lb/min', LB * 60.0, 81, known=models('TavorDX', 'TavorBX'), fallback=75, flow_type='M'),
    flow(85, 'lb/s', LB * 3600.0, 80, known=models('TavorDX'), fallback=76, flow_type='M'),
    # standard volume flows of gases at 20 degrees Celsius (and at 60 degrees Fahrenheit)
    flow(57, 'Nl/h (20 °C)', STD20, 185, known=models('TavorDX'), fallback=2, aggregate='G',
         reference=REF20, standard=True),
    flow(55, 'Nl/min (20 °C)', 60.0 * STD20, 186, known=models('TavorDX'), fallback=3, aggregate='G',
         reference=REF20, standard=True),
    flow(33, 'Nm³/h (20 °C)', 1000.0 * STD20, 178, known=models('TavorDX', 'Lumo'), fallback=7,
         aggregate='G', reference=REF20, standard=True),
    flow(53, 'Nm³/min (20 °C)', 60000.0 * STD20, 179, known=models('TavorDX'), fallback=9,
         aggregate='G', reference=REF20, standard=True),
    flow(58, 'SCFM', 60.0 * SCF, 123, known=models('TavorDX', 'TavorBX'), fallback=16, aggregate='G',
         reference=REF60F, standard=True),
    flow(59, 'SCFH', SCF, 189, known=models('TavorDX'), fallback=15, aggregate='G',
         reference=REF60F, standard=True),
    # level units of level meters: no flow type, no aggregate
    flow(90, 'mm', 1.0, 49, known=models('TavorDX'), aggregate=None, flow_type=None, mirentol=False),
    flow(91, 'cm', 10.0, 48, known=models('TavorDX'), aggregate=None, flow_type=None, mirentol=False),
    flow(92, 'm', 1000.0, 45, known=models('TavorDX'), aggregate=None, flow_type=None, mirentol=False),
    flow(93, '%', 1.0, 57, known=models('TavorDX'), aggregate=None, flow_type=None, mirentol=False),
]

MASS = [
    Unit(1, 'g', 0.001, hart=60),
    Unit(2, 'kg', 1.0, hart=61),
    Unit(3, 't', 1000.0, hart=62),
    Unit(4, 'lb', LB, hart=63, known=models('TavorDX', 'TavorBX'), fallback=2),
]

VOLUME = [
    Unit(1, 'l', 1.0, hart=41, IsNormVolume=0),
    Unit(2, 'm³', 1000.0, hart=43, IsNormVolume=0),
    Unit(3, 'US gal', GAL_US, hart=40, IsNormVolume=0),
    Unit(4, 'Imp gal', GAL_IMP, hart=42, known=models('TavorDX'), fallback=1, IsNormVolume=0),
    Unit(5, 'ft³', FT3, hart=112, known=models('TavorDX', 'TavorBX'), fallback=2, IsNormVolume=0),
    Unit(6, 'Nl', 1.0, hart=167, known=models('TavorDX', 'TavorBX'), fallback=1, IsNormVolume=-1),
    Unit(7, 'Nm³', 1000.0, hart=166, IsNormVolume=-1),
    Unit(8, 'bbl', BBL, hart=46, known=models('TavorDX'), fallback=2, IsNormVolume=0),
]

# table name, id column, factor column, units
TABLES = [
    ('Key_MDB_Factor_UTemperature', 'Id', 'b', TEMPERATURE),
    ('Key_MDB_Factor_UPressure', 'ID', 'Factor_UPress', PRESSURE),
    ('Key_MDB_Factor_UDensity', 'ID', 'Factor_UDensity', DENSITY),
    ('Key_MDB_Factor_UViscosity', 'ID', 'Factor_UViscosity', VISCOSITY),
    ('Key_MDB_Factor_UFlowRate', 'ID', 'Factor_UFlowRate', FLOW),
    ('Key_MDB_Factor_UMass', 'Id', 'Factor_UMass', MASS),
    ('Key_MDB_Factor_UVolume', 'Id', 'Factor_UVolume', VOLUME),
]
