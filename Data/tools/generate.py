#!/usr/bin/env python3
"""Writes the generated content of the default databases as SQL text.

    generate.py OUTPUT_FOLDER

writes TQS32DB_content.sql, Messstoffdatenbank_content.sql and Dastrope_content.sql there. The
schemas (Data/schema) are read first by the build, then these files.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import catalogue as cat  # noqa: E402
import physics  # noqa: E402
import pictures  # noqa: E402
import units  # noqa: E402


# --- SQL text -------------------------------------------------------------------------------------

def literal(v):
    if v is None:
        return 'NULL'
    if isinstance(v, bool):
        return '-1' if v else '0'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        if v == int(v) and abs(v) < 1e15:
            return '%.1f' % v
        return repr(v)
    if isinstance(v, (bytes, bytearray)):
        return "X'" + bytes(v).hex().upper() + "'"
    return "'" + str(v).replace("'", "''") + "'"


class Script:
    def __init__(self):
        self.parts = ['PRAGMA synchronous=OFF;', 'BEGIN;']

    def sql(self, text):
        self.parts.append(text)

    def insert(self, table, columns, rows, quote=False):
        rows = list(rows)
        cols = ', '.join('"%s"' % c if quote else c for c in columns)
        for i in range(0, len(rows), 200):
            chunk = rows[i:i + 200]
            values = ',\n  '.join('(' + ', '.join(literal(v) for v in r) + ')' for r in chunk)
            self.parts.append('INSERT INTO %s (%s) VALUES\n  %s;' % (table, cols, values))

    def text(self):
        return '\n'.join(self.parts + ['COMMIT;', ''])


def flag(b):
    return -1 if b else 0


# --- Program database ------------------------------------------------------------------------------

class NameTables:
    """Catalogue tables TQS_X with their language tables Mas_X."""

    def __init__(self):
        self.mas = {}   # table -> [(ID, Description)]
        self.tqs = {}   # table -> [(TQS_ID, FK_Description, FK_Language)]

    def add(self, name, entry_id, texts, extra_lang_tables=None):
        mas = self.mas.setdefault('Mas_' + name, [])
        tqs = self.tqs.setdefault('TQS_' + name, [])
        for (lang_id, _), text in zip(cat.LANGUAGES, texts):
            mas_id = len(mas) + 1
            mas.append((mas_id, text))
            tqs.append((entry_id, mas_id, lang_id))
            for table, other in (extra_lang_tables or {}).items():
                self.mas.setdefault(table, []).append((mas_id, other[lang_id - 1]))


def three(text):
    return (text, text, text)


def program_database(s, flow_units):
    names = NameTables()
    series = cat.build_series()
    model_flags = {}  # (catalogue, id) -> set of models

    def mark(kind, entry, models):
        model_flags.setdefault((kind, entry), set()).update(models)

    # Types
    for tid, (name, *_rest) in cat.TYPES.items():
        names.add('Type', tid, three(name))
    names.add('Type', cat.SPECIAL, cat.TYPE_NAMES_SPECIAL)
    names.add('Type', cat.LEVEL_TYPE[0], three(cat.LEVEL_TYPE[1]))
    mark('Type', cat.LEVEL_TYPE[0], cat.LEVEL_MODELS)

    # Pipe sizes (the selection program shows them with the inch size)
    for pid, (text, dpx) in cat.PIPESIZES.items():
        names.add('Pipesize', pid, three(text), {'Mas_Pipesize_DPX': three(dpx)})
    special = ('Sonder', 'Special', 'Spécial')
    names.add('Pipesize', cat.SPECIAL, special, {'Mas_Pipesize_DPX': special})

    for mid, m in cat.MATERIALS.items():
        names.add('FloatMaterial', mid, m[:3])
    names.add('FloatMaterial', cat.SPECIAL, ('Sonderwerkstoff', 'Special material', 'Matériau spécial'))

    for iid, ind in cat.INDICATORS.items():
        names.add('Indicator', iid, ind[:3])
    names.add('Indicator', cat.SPECIAL, ('Sonderanzeige', 'Special indicator', 'Indicateur spécial'))
    names.add('Indicator', cat.LEVEL_INDICATOR[0], three(cat.LEVEL_INDICATOR[1]))
    mark('Indicator', cat.LEVEL_INDICATOR[0], cat.LEVEL_MODELS)

    for eid, eos in cat.OUTPUT_SIGNALS.items():
        names.add('ElectricOutputSignal', eid, eos[:3])
    names.add('ElectricOutputSignal', cat.SPECIAL, ('Sonderausgang', 'Special output', 'Sortie spéciale'))

    aru_tables = {}
    floats = {}
    cones = {}
    float_data = {}
    devices = []
    variants = []
    glass_length = {}

    device_id = 0
    for ser in series:
        type_name, scale_length, _, _, _, _ = cat.TYPES[ser.type_id]
        for fam_index, (prefix, family) in enumerate(ser.families):
            for flt, cone_list, materials in ser.entries:
                if flt.names:
                    floats[flt.id] = flt
                table_name = cat.aru_table_for(flt)
                if table_name not in aru_tables:
                    shape_name = cat.SHAPES[flt.shape][0]
                    aru_tables[table_name] = cat.AruTable(
                        table_name, '%s, Ø %.1f mm' % (shape_name, flt.diameter), flt.shape, flt.diameter)
                table = aru_tables[table_name]
                for liquid in (True, False):
                    fluid = cat.WATER_STD if liquid else cat.AIR_STD
                    for mat in materials[liquid]:
                        rho_f = cat.MATERIALS[mat][3]
                        mass = flt.mass(mat)
                        float_data[(flt.id, mat)] = (flt.id, mat, flt.diameter, cat.sig(mass, 5), rho_f,
                                                     flag(flt.horizontal))
                        calc_mass, calc_rho = (1000.0, 1000.0) if flt.horizontal else (cat.sig(mass, 5), rho_f)
                        for cone0 in cone_list:
                            cone_id = cone0.id + 100 * fam_index
                            cone_name = cone0.name + (' PVDF' if fam_index else '')
                            cones[cone_id] = (cone_name, cone0)
                            d_max = cone0.delta_max
                            d_max_min = round(1.0 + 0.55 * (d_max - 1.0), 4)
                            d_min = round(math.sqrt(1.0 + (d_max * d_max - 1.0) / 12.0), 4)

                            # the standard substance's Ruppel number lies inside the table and
                            # the device's limits, so the engine needs no override for it
                            amr = math.sqrt(fluid['rho'] * (1.0 - fluid['rho'] / calc_rho) * calc_mass)
                            ru = 0.319 * fluid['eta'] / amr
                            assert cat.RU_COLUMNS[0] <= ru <= min(cat.SHAPES[flt.shape][3], cat.RU_COLUMNS[-1]), ru

                            def flow_at(delta):
                                q = cat.mass_flow(table, delta, flt.diameter, calc_mass, calc_rho, fluid)
                                return q if liquid else q / cat.AIR_NORMAL_DENSITY  # l/h or Nl/h
                            q_max, q_min = flow_at(d_max), flow_at(d_min)
                            unit = 2 if q_max < 6000.0 else 7
                            scale = 1.0 if unit == 2 else 0.001
                            gap = d_max - 1.0
                            if flt.horizontal:
                                drop = 25.0
                            else:
                                rho_w = fluid['rho']
                                area = math.pi / 4.0 * (flt.diameter / 1000.0) ** 2
                                drop = mass / 1000.0 * 9.80665 * (1.0 - rho_w / rho_f) / area / 100.0
                            drop = round(drop + (1.5 if ser.glass else 8.0), 1)
                            if liquid or ser.glass:
                                damp = 0.0
                            elif rho_f < 3.0:
                                damp = -1.0
                            else:
                                damp = 0.2
                            kinds = ['std', 'normal'] if ser.glass else ['normal']
                            for kind in kinds:
                                device_id += 1
                                std = kind == 'std'
                                vnum = '%s-%s%s-%s%s%s' % (
                                    prefix, flt.code if ser.glass else '%03d' % int(cone0.name.split()[1].split('.')[0]),
                                    chr(ord('A') + cone_list.index(cone0)) if ser.glass else
                                    ('B' if cone0.special else 'A'),
                                    '' if ser.glass else flt.code,
                                    cat.MATERIALS[mat][5], 'L' if liquid else 'G')
                                if std:
                                    vnum += '-ST'
                                assert len(vnum) <= 20, vnum
                                prefer = 2 if std else (0 if cone0.special else 1)
                                devices.append(dict(
                                    Id=device_id, Standard=flag(std), Liquid=flag(liquid), DeviceFamily=family,
                                    V_Number=vnum, ConeId=cone_id, StandardVF=cat.sig(q_max * scale, 3),
                                    FloatId=flt.id, FloatMaterialId=mat, PressureDrop=drop,
                                    MinPressure=2.0 if liquid else 5.0, DampRequired=damp, ARU_Table=table_name,
                                    D_Max_Max_Percent=100.0, D_Max_Max=d_max,
                                    D_Max_Min_Percent=round(100.0 * (d_max_min - 1.0) / gap, 2), D_Max_Min=d_max_min,
                                    D_Min_Percent=round(100.0 * (d_min - 1.0) / gap, 2), D_Min=d_min,
                                    Ru_Min=0.0, Ru_Max=cat.SHAPES[flt.shape][3], Prefer=prefer,
                                    BrisaGlassLengthId=ser.type_id, BrisaGlassLengthOffset=2 if cone0.special else 0,
                                    FlowUnit=unit, SpecialCone=flag(cone0.special),
                                    Q_Max_Max=cat.sig(q_max * scale, 4), Q_Min=cat.sig(q_min * scale, 4)))
                                for indicator, eos in ser.variants[kind]:
                                    code = ''
                                    if cat.EOS_MODEL.get(eos) == 'TavorII':
                                        code = 'T%d%02d%03d%02d%d%d' % (ser.type_id, flt.pipesize, cone_id, flt.id,
                                                                        mat, indicator)
                                    variants.append((flag(liquid), ser.type_id, flt.pipesize, cone_id, flt.id, mat,
                                                     indicator, eos, device_id, flag(not ser.glass), code))
                                    model = cat.EOS_MODEL.get(eos)
                                    if model:
                                        for kind_name, entry in (('Type', ser.type_id), ('Pipesize', flt.pipesize),
                                                                 ('Cone', cone_id), ('Float', flt.id),
                                                                 ('FloatMaterial', mat), ('Indicator', indicator)):
                                            mark(kind_name, entry, {model})
                            key = (family, flag(liquid), cone_id, flt.id)
                            if key not in glass_length:
                                points = [d for d in cat.DELTAS if d < d_max] + [d_max]
                                glass_length[key] = [
                                    (family, flag(liquid), cone_id, flt.id,
                                     round(scale_length * (d - 1.0) / gap, 2), d,
                                     cat.sig(flow_at(d) * scale, 4)) for d in points]

    # Cones and floats by id
    for cid in sorted(cones):
        cname = cones[cid][0]
        names.add('Cone', cid, three(cname))
    names.add('Cone', cat.SPECIAL_WIDE, ('Sonderkonus', 'Special cone', 'Cône spécial'))
    for fid in sorted(floats):
        names.add('Float', fid, floats[fid].names)
    names.add('Float', cat.SPECIAL_WIDE, ('Sonderschwebekörper', 'Special float', 'Flotteur spécial'))

    s.insert('Mas_Language', ['ID', 'Description'], cat.LANGUAGES)
    for table, rows in names.mas.items():
        s.insert(table, ['ID', 'Description'], rows)
    for table, rows in names.tqs.items():
        s.insert(table, ['TQS_ID', 'FK_Description', 'FK_Language'], rows)

    # Extra data with the model columns
    def model_values(kind, entry, special=False):
        models = set(cat.MODELS) if special else model_flags.get((kind, entry), set())
        return [flag(m in models) for m in cat.MODELS]

    pics = pictures.type_pictures()
    type_rows = []
    for tid, (name, _, gl_min, gl_max, divisions, sort) in cat.TYPES.items():
        type_rows.append([tid, pictures.wrap_object(pics[tid].bitmap()), -1, sort, float(gl_min), float(gl_max),
                          divisions, 0] + model_values('Type', tid))
    type_rows.append([cat.SPECIAL, pictures.wrap_object(pics[cat.SPECIAL].bitmap()), -1, 99, 0.0, 1000.0, 50, -1]
                     + model_values('Type', cat.SPECIAL, True))
    type_rows.append([cat.LEVEL_TYPE[0], None, 0, 50, 0.0, 0.0, 0, 0] + model_values('Type', cat.LEVEL_TYPE[0]))
    s.insert('TQS_Type_Extra_Data', ['Id', 'Picture', 'GUI', 'SortOrder', 'BrisaGL_min', 'BrisaGL_max',
                                     'MaxScaleDivisions', 'M2Special'] + cat.MODELS, type_rows)

    def simple_extra(kind, ids, special_id):
        rows = [[i, 0] + model_values(kind, i) for i in ids]
        rows.append([special_id, -1] + model_values(kind, special_id, True))
        s.insert('TQS_%s_Extra_Data' % kind, ['TQS_ID', 'M2Special'] + cat.MODELS, rows)
    simple_extra('Pipesize', sorted(cat.PIPESIZES), cat.SPECIAL)
    simple_extra('Cone', sorted(cones), cat.SPECIAL_WIDE)

    rows = [[fid, flag(floats[fid].correction), 0] + model_values('Float', fid) for fid in sorted(floats)]
    rows.append([cat.SPECIAL_WIDE, 0, -1] + model_values('Float', cat.SPECIAL_WIDE, True))
    s.insert('TQS_Float_Extra_Data', ['TQS_ID', 'TemperatureCorrection', 'M2Special'] + cat.MODELS, rows)

    rows = [[mid, mid, 0] + model_values('FloatMaterial', mid) for mid in sorted(cat.MATERIALS)]
    rows.append([cat.SPECIAL, 0, -1] + model_values('FloatMaterial', cat.SPECIAL, True))
    s.insert('TQS_FloatMaterial_Extra_Data',
             ['FloatMaterialId', 'TemperatureCorrectionTypeId', 'M2Special'] + cat.MODELS, rows)

    rows = [[iid, ind[3], 0] + model_values('Indicator', iid) for iid, ind in cat.INDICATORS.items()]
    rows.append([cat.LEVEL_INDICATOR[0], 50, 0] + model_values('Indicator', cat.LEVEL_INDICATOR[0]))
    rows.append([cat.SPECIAL, 99, -1] + model_values('Indicator', cat.SPECIAL, True))
    s.insert('TQS_Indicator_Extra_Data', ['TQS_ID', 'SortOrder', 'M2Special'] + cat.MODELS, rows)

    # Output signals and the units each output-signal type allows: the units its transmitter
    # knows or shows under another name
    rows = [(eid, e[3], e[4], e[5]) for eid, e in cat.OUTPUT_SIGNALS.items()] + [(cat.SPECIAL, 0, 0.0, 0.0)]
    s.insert('TQS_ElectricOutputSignal_Extra_Data', ['TQS_ID', 'TQS_EOS_TYPE', 'mA_Min', 'mA_Max'], rows)
    for quantity, unit_list in (('Flow', units.FLOW), ('Temperature', units.TEMPERATURE),
                                ('Pressure', units.PRESSURE), ('Density', units.DENSITY),
                                ('Viscosity', units.VISCOSITY)):
        rows = []
        for eos_type, model in cat.EOS_TYPE_MODEL.items():
            for u in unit_list:
                if u.extra.get('FlowType', 'V') is None:
                    continue
                if model in u.known or u.skip:
                    rows.append((eos_type, u.id))
        s.insert('TQS_ElectricOutputSignal_%sUnits' % quantity, ['TQS_EOS_TYPE', 'UnitId'], rows)

    # Device families: output families with their V-number masks, then the model families that
    # stand for two output families each
    fam_rows = []
    sort = 0
    for ser in series:
        for prefix, family in ser.families:
            sort += 1
            fam_rows.append((family, prefix + '*', '', ser.type_id, sort))
    for model_family, (type_id, outputs) in ((13, (1, 'QR51*;QR58*')), (14, (2, 'QR52*;QR59*')),
                                             (15, (3, 'QR50*;QR57*'))):
        sort += 1
        fam_rows.append((model_family, cat.TYPES[type_id][0], outputs, type_id, sort))
    s.insert('TQS_DEVICE_FAMILIES', ['DeviceFamily', 'VNumberMask', 'Output', 'FK_Type', 'SortOrder'],
             sorted(fam_rows))

    s.insert('TQS_FLOAT_DATA', ['Float', 'FloatMaterial', 'FloatDiameter', 'FloatMass', 'FloatDensity',
                                'IsHorizontal'], [float_data[k] for k in sorted(float_data)])
    columns = list(devices[0].keys())
    s.insert('TQS_DEVICE_DATA', columns, [[d[c] for c in columns] for d in devices])
    s.insert('TQS_DEVICE_VARIANTS', ['IsLiquid', 'TypeId', 'ConeSizeId', 'ConeId', 'FloatId', 'FloatMaterialId',
                                     'IndicatorId', 'EosId', 'DeviceDataId', 'TenPercent', 'TavorIICode'],
             variants)

    # Alpha-Ruppel tables
    s.insert('TQS_ARU_TABLES', ['TableName', 'Description'],
             [(t.name, t.description) for t in aru_tables.values()])
    ncols = len(cat.RU_COLUMNS)
    for t in aru_tables.values():
        cols = ['Delta'] + ['"%03d"' % k for k in range(1, ncols + 1)]
        s.sql('CREATE TABLE %s (%s);' % (t.name, ', '.join('%s REAL NOT NULL' % c for c in cols)))
        s.insert(t.name, cols, t.rows)

    # Temperature correction: the relative change of the annular gap per kelvin of a metal cone
    # around a float of each material, in percent per kelvin, sign as the flows need it
    rows = []
    for mid, m in cat.MATERIALS.items():
        for d in [d for d in cat.DELTAS if d >= 1.02]:
            change = 2.0 * (cat.CONE_EXPANSION * d * d - m[4]) / (d * d - 1.0)
            rows.append((mid, d, cat.sig(-100.0 * change, 6)))
    s.insert('TQS_TEMPERATURE_CORRECTION', ['TemperatureCorrectionTypeId', 'Delta', 'CorrectionFactor'], rows)

    s.insert('TQS_BrisaGlassLength', ['DeviceFamily', 'IsLiquid', 'ConeId', 'FloatId', 'mm', 'DELTA', 'Q'],
             [p for key in sorted(glass_length) for p in glass_length[key]])

    # Temperature (degrees Celsius) and pressure (bar gauge) ranges
    tp = [
        # type, pipe size, material, T_MinMin, T_MinMax, T_MaxMin, T_MaxMax, P_MaxMin, P_MaxMax
        (1, 0, 0, -20.0, -5.0, 80.0, 100.0, 6.0, 10.0),
        (2, 0, 0, -20.0, -5.0, 80.0, 100.0, 6.0, 10.0),
        (2, 4, 0, -20.0, -5.0, 80.0, 100.0, 4.0, 6.0),
        (3, 0, 0, -20.0, -5.0, 80.0, 100.0, 6.0, 10.0),
        (4, 0, 0, -80.0, -40.0, 300.0, 400.0, 40.0, 100.0),
        (4, 0, 3, -40.0, -20.0, 130.0, 150.0, 16.0, 40.0),
        (4, 7, 0, -80.0, -40.0, 300.0, 400.0, 25.0, 40.0),
        (4, 8, 0, -80.0, -40.0, 300.0, 400.0, 16.0, 40.0),
        (5, 0, 0, -40.0, -20.0, 150.0, 200.0, 40.0, 64.0),
        (6, 0, 0, -20.0, 0.0, 100.0, 130.0, 40.0, 64.0),
    ]
    s.insert('TQS_Type_TP_Range', ['FK_Type', 'FK_PipeSize', 'FK_FloatMaterial', 'T_MinMin', 'T_MinMax',
                                   'T_MaxMin', 'T_MaxMax', 'P_MaxMin', 'P_MaxMax'], tp)

    s.insert('TQS_Pipesize_Float', ['FK_Pipesize', 'FK_Float'],
             [(floats[f].pipesize, f) for f in sorted(floats)])
    s.insert('TQS_SDF_Name', ['ID', 'SDFName'],
             [(1, 'Brisa_Standard.ska'), (2, 'Brisa_Kunde.ska'), (3, 'VX_Zeiger.ska'), (4, 'VX_Zeiger_GK.ska'),
              (5, 'VX_Digital.ska')])
    s.insert('TQS_Indicator_Scales', ['FK_Indicator', 'FK_SDFName'],
             [(1, 1), (5, 2), (2, 3), (3, 4), (3, 3), (4, 5)])
    s.insert('TQS_REVISIONS', ['Revision', 'RevisionDate'],
             [('3.2.0.0', '2026-06-15 08:00:00'), ('3.2.0.1', '2026-11-30 12:00:00')])

    assert all(d['FlowUnit'] in flow_units for d in devices)
    return series


# --- Substance database -----------------------------------------------------------------------------

def substance_database(s):
    s.insert('Mas_Language', ['ID', 'Description'], cat.LANGUAGES)

    for table, id_col, factor_col, unit_list in units.TABLES:
        extra_cols = sorted({k for u in unit_list for k in u.extra})
        model_cols = list(unit_list[0].model_columns().keys())
        columns = [id_col, 'a', factor_col, 'Dimension'] + extra_cols + ['Order_ID', 'Mirentol'] + model_cols
        rows = []
        for order, u in enumerate(unit_list, start=1):
            mc = u.model_columns()
            rows.append([u.id, float(u.a), float(u.factor), u.dimension] + [u.extra.get(c) for c in extra_cols]
                        + [order, flag(u.mirentol)] + [mc[c] for c in model_cols])
        s.insert(table, columns, rows)

    # Media: names per language, formula, liquid or gas, limits, property table
    liquid_t = list(range(0, 101, 5))
    media = [
        (('Wasser', 'Water', 'Eau'), 'H2O', True, 'MDB_WASSER', (0.8, 100.0, 100.0, 100.0, 0.0, 100.0)),
        (('Ethanol', 'Ethanol', 'Éthanol'), 'C2H5OH', True, 'MDB_ETHANOL', (0.8, 40.0, 100.0, 100.0, -20.0, 70.0)),
        (('Methanol', 'Methanol', 'Méthanol'), 'CH3OH', True, 'MDB_METHANOL', (0.8, 40.0, 100.0, 100.0, -20.0, 60.0)),
        (('Ethylenglykol-Wasser', 'Ethylene glycol-water', 'Éthylène glycol-eau'), 'C2H6O2/H2O', True,
         'MDB_GLYKOL_WASSER', (0.8, 40.0, 20.0, 60.0, -5.0, 100.0)),
        (('Luft', 'Air', 'Air'), '', False, 'MDB_LUFT', (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
        (('Stickstoff', 'Nitrogen', 'Azote'), 'N2', False, 'MDB_STICKSTOFF', (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
        (('Sauerstoff', 'Oxygen', 'Oxygène'), 'O2', False, 'MDB_SAUERSTOFF', (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
        (('Argon', 'Argon', 'Argon'), 'Ar', False, 'MDB_ARGON', (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
        (('Kohlendioxid', 'Carbon dioxide', 'Dioxyde de carbone'), 'CO2', False, 'MDB_KOHLENDIOXID',
         (1.0, 30.0, 100.0, 100.0, 0.0, 200.0)),
        (('Methan', 'Methane', 'Méthane'), 'CH4', False, 'MDB_METHAN', (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
        (('Wasserstoff', 'Hydrogen', 'Hydrogène'), 'H2', False, 'MDB_WASSERSTOFF',
         (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
        (('Helium', 'Helium', 'Hélium'), 'He', False, 'MDB_HELIUM', (1.0, 40.0, 100.0, 100.0, -40.0, 200.0)),
    ]
    gas_keys = {'MDB_LUFT': 'air', 'MDB_STICKSTOFF': 'n2', 'MDB_SAUERSTOFF': 'o2', 'MDB_ARGON': 'ar',
                'MDB_KOHLENDIOXID': 'co2', 'MDB_METHAN': 'ch4', 'MDB_WASSERSTOFF': 'h2', 'MDB_HELIUM': 'he'}
    name_ids = {}
    master, minmax = [], []
    for names, formula, liquid, table, limits in media:
        aggregate = 3 if liquid else 4
        for (lang_id, _), name in zip(cat.LANGUAGES, names):
            if name not in name_ids:
                name_ids[name] = len(name_ids) + 1
                minmax.append((name_ids[name],) + limits + (aggregate, table))
            master.append((len(master) + 1, lang_id, name_ids[name], aggregate, formula))
    s.insert('Mas_MDB_Medium', ['ID', 'Description'], [(i, n) for n, i in name_ids.items()])
    s.insert('Key_MDB_Master', ['ID', 'FK_Language', 'FK_Medium', 'FK_Aggregate', 'Chem_Formel'], master)
    s.insert('Key_MDB_MinMaxValues', ['FK_Medium', 'MinPress', 'MaxPress', 'MinCon', 'MaxCon', 'MinTemp',
                                      'MaxTemp', 'FK_Aggregate', 'Table_Name'], minmax)

    liquid_cols = ['gew_vol', 'temp', 'dichte', 'viscos', 'kom_faktor']
    gas_cols = ['temp', 'druck', 'dichte', 'viscos', 'kom_faktor']

    def liquid_table(name, rows):
        s.sql('CREATE TABLE %s (gew_vol REAL NOT NULL, temp REAL NOT NULL, dichte REAL NOT NULL, '
              'viscos REAL NOT NULL, kom_faktor REAL NOT NULL, PRIMARY KEY (gew_vol, temp));' % name)
        s.insert(name, liquid_cols, rows)

    liquid_table('MDB_WASSER', [(100.0, float(t), round(physics.water_density(t), 3),
                                 physics.water_viscosity(t), 1.0) for t in liquid_t])
    liquid_table('MDB_ETHANOL', [(100.0, float(t), physics.interp(physics.ETHANOL_DENSITY, t),
                                  physics.interp(physics.ETHANOL_VISCOSITY, t), 1.0)
                                 for t, _ in physics.ETHANOL_DENSITY])
    liquid_table('MDB_METHANOL', [(100.0, float(t), physics.interp(physics.METHANOL_DENSITY, t),
                                   physics.interp(physics.METHANOL_VISCOSITY, t), 1.0)
                                  for t, _ in physics.METHANOL_DENSITY])
    # every concentration listed stays liquid down to the medium's lowest temperature
    assert all(physics.GLYCOL_FREEZING[c] < -5.0 for c in physics.GLYCOL_AT_20 if c >= 20)
    liquid_table('MDB_GLYKOL_WASSER', [
        (float(c), float(t), round(physics.glycol_density(c, t), 2), cat.sig(physics.glycol_viscosity(c, t), 4), 1.0)
        for c in sorted(physics.GLYCOL_AT_20) if c >= 20 for t in [-5] + list(range(0, 101, 10))])

    gas_t = [-40, -20, 0, 20, 40, 60, 80, 100, 150, 200]
    gas_p = [1.0, 1.013, 1.5, 2.0, 3.0, 5.0, 7.0, 10.0, 15.0, 20.0, 30.0, 40.0]
    for names, formula, liquid, table, limits in media:
        if liquid:
            continue
        gas = physics.GASES[gas_keys[table]]
        temps = [t for t in gas_t if t >= limits[4]]
        pressures = [p for p in gas_p if p <= limits[1]]
        s.sql('CREATE TABLE %s (temp REAL NOT NULL, druck REAL NOT NULL, dichte REAL NOT NULL, '
              'viscos REAL NOT NULL, kom_faktor REAL NOT NULL, PRIMARY KEY (temp, druck));' % table)
        s.insert(table, gas_cols, [(float(t), p, cat.sig(gas.density(t, p), 5), cat.sig(gas.viscosity(t), 4),
                                    cat.sig(gas.compressibility(t, p), 5)) for t in temps for p in pressures])

    s.insert('MDB_REVISIONS', ['Revision', 'RevisionDate'],
             [('2.4.0', '2026-03-01 09:00:00'), ('2.4.1', '2026-11-30 12:00:00')])


# --- Selection database ------------------------------------------------------------------------------

def selection_database(s):
    pics = pictures.type_pictures()
    families = [
        # Id, masks, type ids, el. output, names (de, en, fr), tips (de, en, fr)
        (1, 'Brisa20', '1', 0, ('Brisa 20', 'Brisa 20', 'Brisa 20'),
         ('<b>Brisa 20</b><br>Glasmesskonus mit Kugelschwebekörper, kleine Durchflüsse',
          '<b>Brisa 20</b><br>Glass cone with ball float, small flows',
          '<b>Brisa 20</b><br>Cône en verre avec bille, petits débits')),
        (2, 'Brisa21', '2', 0, ('Brisa 21', 'Brisa 21', 'Brisa 21'),
         ('<b>Brisa 21</b><br>Glasmesskonus mit Drehschwebekörper',
          '<b>Brisa 21</b><br>Glass cone with rotating float',
          '<b>Brisa 21</b><br>Cône en verre avec flotteur tournant')),
        (3, 'Brisa90', '3', 0, ('Brisa 90', 'Brisa 90', 'Brisa 90'),
         ('<b>Brisa 90</b><br>Spülgasmesser mit Nadelventil', '<b>Brisa 90</b><br>Purge meter with needle valve',
          '<b>Brisa 90</b><br>Débitmètre de purge avec vanne à pointeau')),
        (4, 'VX70*', '4', -1, ('VX70', 'VX70', 'VX70'),
         ('<b>VX70</b><br>Ganzmetall-Schwebekörper-Durchflussmesser, DN 15 bis DN 100',
          '<b>VX70</b><br>All-metal variable-area flow meter, DN 15 to DN 100',
          '<b>VX70</b><br>Débitmètre à flotteur tout métal, DN 15 à DN 100')),
        (5, 'VX72*', '5', -1, ('VX72 horizontal', 'VX72 horizontal', 'VX72 horizontal'),
         ('<b>VX72</b><br>Einbau in waagerechte Leitungen', '<b>VX72</b><br>For horizontal pipes',
          '<b>VX72</b><br>Pour conduites horizontales')),
        (6, 'VX75*', '6', -1, ('VX75 kompakt', 'VX75 compact', 'VX75 compact'),
         ('<b>VX75</b><br>Kompaktgerät mit Lumo-Messumformer', '<b>VX75</b><br>Compact meter with Lumo transmitter',
          '<b>VX75</b><br>Appareil compact avec transmetteur Lumo')),
    ]
    rows = []
    for fid, masks, type_ids, el, names, tips in families:
        picture = pictures.wrap_object(pics[int(type_ids)].bitmap())
        result_tips = tuple(t.split('<br>')[1] for t in tips)
        # The family's description documents, shipped in the program folder's "Data".
        document = masks.rstrip('*')
        descriptions = tuple('%%DPX_DATA%%/%s_%s.htm' % (document, lang) for lang in ('de', 'en', 'fr'))
        rows.append((fid, masks, type_ids, picture, el) + names + descriptions + tips + result_tips)
    s.insert('DeviceFamilies', ['Id', 'VNumberMask', 'TypeId', 'Picture', 'EL_output', 'de_name', 'en_name',
                                'fr_name', 'de_desc', 'en_desc', 'fr_desc', 'de_tip', 'en_tip', 'fr_tip',
                                'de_result_tip', 'en_result_tip', 'fr_result_tip'], rows)
    messages = {
        'Update_URL': ('https://www.example.com/dastrope/update',) * 3,
        'Email_Recipient': ('vertrieb@example.com', 'sales@example.com', 'ventes@example.com'),
        'Email_Subject': ('Anfrage Schwebekörper-Durchflussmesser', 'Enquiry variable-area flow meter',
                          'Demande débitmètre à flotteur'),
        'Email_Body': ('Sehr geehrte Damen und Herren,\\n\\nbitte senden Sie uns ein Angebot für folgendes Gerät:'
                       '\\n\\n<DPX_DATA>\\n\\nMit freundlichen Grüßen',
                       'Dear Sir or Madam,\\n\\nplease send us a quotation for the following device:'
                       '\\n\\n<DPX_DATA>\\n\\nKind regards',
                       'Madame, Monsieur,\\n\\nveuillez nous faire une offre pour l\'appareil suivant :'
                       '\\n\\n<DPX_DATA>\\n\\nCordialement'),
        'No_Device_found': ('Für diese Betriebsdaten wurde kein Gerät gefunden.\\nBitte prüfen Sie Durchfluss und '
                            'Messstoffdaten.',
                            'No device was found for these operating data.\\nPlease check the flow and the fluid data.',
                            'Aucun appareil ne convient à ces données de service.\\nVeuillez vérifier le débit et '
                            'les données du fluide.'),
        'Temperature_out_of_range': ('Die Temperatur liegt außerhalb des Bereiches der Standardgeräte.',
                                     'The temperature lies outside the range of the standard devices.',
                                     'La température est hors de la plage des appareils standard.'),
        'Pressure_out_of_range': ('Der Druck liegt außerhalb des Bereiches der Standardgeräte.',
                                  'The pressure lies outside the range of the standard devices.',
                                  'La pression est hors de la plage des appareils standard.'),
        'Contact_for_out_of_range_data': ('Bitte wenden Sie sich an unseren Vertrieb.',
                                          'Please contact our sales office.',
                                          'Veuillez contacter notre service commercial.'),
        'Choose_Max_Flow': ('Der Messbereichsendwert kann in diesem Bereich frei gewählt werden.',
                            'The full-scale flow can be chosen freely within this range.',
                            'La pleine échelle peut être choisie librement dans cette plage.'),
        'No_1-10_Flowrange': ('Bei diesem Gerät ist keine Messspanne von 1:10 möglich.',
                              'This device cannot offer a 1:10 turn-down.',
                              'Cet appareil ne permet pas une dynamique de 1:10.'),
    }
    rows = []
    for key, texts in messages.items():
        for lang, text in zip(('de', 'en', 'fr'), texts):
            rows.append((key, lang, text))
    rows.append(('Email_Recipient_PRT', 'en', 'sales@partner.example.com'))
    rows.append(('Support_Email', 'en', 'support@example.com'))
    s.insert('Messages', ['Key', 'Language', 'Message'], rows, quote=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    flow_units = {u.id for u in units.FLOW}
    scripts = {'TQS32DB': Script(), 'Messstoffdatenbank': Script(), 'Dastrope': Script()}
    program_database(scripts['TQS32DB'], flow_units)
    substance_database(scripts['Messstoffdatenbank'])
    selection_database(scripts['Dastrope'])
    for name, script in scripts.items():
        path = os.path.join(out, name + '_content.sql')
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            f.write(script.text())
        os.replace(path + '.tmp', path)


if __name__ == '__main__':
    main()
