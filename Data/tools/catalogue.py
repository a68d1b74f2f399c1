"""The device catalogue of the program database and the selection database.

Delta is the ratio of the cone diameter at the float's position to the float diameter. The flow
coefficient alpha of the alpha-Ruppel tables follows from the annular gap: for a float of diameter
D in a cone of diameter delta * D the engine's flow Q = alpha * D * sqrt(rho (1 - rho/rhoF) m) /
0.0887 (kg/h; mm, g, kg/l) equals the orifice flow of the gap when alpha = 1.254 * Cd * (delta^2
- 1). The discharge coefficient Cd is constant while the flow is turbulent and falls like 1/Ru in
the laminar range; the Ruppel number where that happens grows with the gap, and is high for the
viscosity-immune float shapes.
"""

import math

# Delta rows and Ruppel-number columns shared by every alpha-Ruppel table.
DELTAS = [1.005, 1.01, 1.015, 1.02, 1.03, 1.04, 1.05, 1.06, 1.08, 1.10, 1.12, 1.15, 1.18, 1.21,
          1.25, 1.30, 1.35, 1.40, 1.45, 1.50, 1.60, 1.70, 1.80]
RU_COLUMNS = [float('%.3g' % (0.002 * 150000.0 ** (k / 23.0))) for k in range(24)]

LANGUAGES = [(1, 'DE'), (2, 'EN'), (3, 'FR')]
MODELS = ['TavorDX', 'TavorD', 'TavorBX', 'TavorII', 'Lumo']
SPECIAL = 253
SPECIAL_WIDE = 65533

# Float shapes: Cd in the turbulent range, critical Ruppel number at delta 1.3, Ru_Max of devices
SHAPES = {
    'K': ('Kugel', 0.62, 0.6, 20.0),
    'D': ('Drehschwebekörper', 0.70, 1.0, 30.0),
    'S': ('Standard', 0.75, 1.5, 50.0),
    'V': ('viskositätsunempfindlich', 0.72, 8.0, 200.0),
    # horizontal floats are spring-loaded: the engine works with mass and density 1000, the
    # table carries the spring
    'H': ('horizontal', 0.12, 1.2, 10.0),
}


def sig(x, digits):
    if x == 0:
        return 0.0
    return float('%.*g' % (digits, x))


def alpha_value(shape, size_mm, delta, ru):
    _, cd, ru_c0, _ = SHAPES[shape]
    cd = cd * (1.0 + 0.02 * math.log(size_mm / 10.0))
    k = 1.254 * cd
    gap = (delta * delta - 1.0) / (1.0 + 0.3 * (delta - 1.0))
    ru_c = ru_c0 * ((delta - 1.0) / 0.3) ** 0.3
    return k * gap / math.sqrt(1.0 + (ru / ru_c) ** 2)


class AruTable:
    """An alpha-Ruppel table: header row (Delta 0, Ruppel numbers), then one row per delta."""

    def __init__(self, name, description, shape, size_mm):
        self.name = name
        self.description = description
        self.rows = [[0.0] + RU_COLUMNS]
        for d in DELTAS:
            self.rows.append([d] + [sig(alpha_value(shape, size_mm, d, ru), 6) for ru in RU_COLUMNS])

    # The engine's lookups on the stored grid (bilinear, as the calculation server reads it).
    def get_alpha(self, delta, ru):
        t = self.rows
        ru = max(ru, t[0][1])
        c = next(c for c in range(1, len(t[0])) if ru <= t[0][c])
        c_lo = c if (ru == t[0][c] or c == 1) else c - 1
        r = next(r for r in range(1, len(t)) if delta <= t[r][0])
        r_lo = r if (delta == t[r][0] or r == 1) else r - 1

        def along_delta(col):
            if r_lo == r:
                return t[r][col]
            return t[r_lo][col] + (t[r_lo][col] - t[r][col]) / (t[r_lo][0] - t[r][0]) * (delta - t[r_lo][0])
        a1, a2 = along_delta(c_lo), along_delta(c)
        if a1 == a2:
            return a1
        return a1 + (a1 - a2) / (t[0][c_lo] - t[0][c]) * (ru - t[0][c_lo])


# --- Standard substances (the engine's standard test conditions) --------------------------------

WATER_STD = dict(rho=1.0, eta=1.0)                      # kg/l, mPa s at 293 K
AIR_NORMAL_DENSITY = 0.001293                           # kg/l at 273 K and 1.013 bar
AIR_STD = dict(rho=AIR_NORMAL_DENSITY * 273.0 / 293.0, eta=0.0181)  # 293 K, 1.013 bar


def mass_flow(table, delta, d_mm, mass_g, rho_float, fluid):
    rho = fluid['rho']
    amr = math.sqrt(rho * (1.0 - rho / rho_float) * mass_g)
    ru = 0.319 * fluid['eta'] / amr
    return table.get_alpha(delta, ru) * d_mm * amr / 0.0887


# --- Catalogue entries ---------------------------------------------------------------------------

# float materials: id -> (de, en, fr, density kg/l, expansion 1/K, letter)
MATERIALS = {
    1: ('Edelstahl 1.4404', 'Stainless steel 316L', 'Acier inoxydable 316L', 7.98, 16.0e-6, 'E'),
    2: ('Aluminium', 'Aluminium', 'Aluminium', 2.70, 23.1e-6, 'A'),
    3: ('PTFE', 'PTFE', 'PTFE', 2.17, 135.0e-6, 'T'),
    4: ('PVDF', 'PVDF', 'PVDF', 1.78, 128.0e-6, 'P'),
    5: ('Titan Grade 2', 'Titanium grade 2', 'Titane grade 2', 4.51, 8.6e-6, 'I'),
    6: ('Hastelloy C-22', 'Hastelloy C-22', 'Hastelloy C-22', 8.69, 12.4e-6, 'H'),
    7: ('Borosilikatglas', 'Borosilicate glass', 'Verre borosilicaté', 2.23, 3.3e-6, 'G'),
    8: ('Saphir', 'Sapphire', 'Saphir', 3.98, 5.3e-6, 'S'),
}
CONE_EXPANSION = 16.0e-6  # metal cones of 1.4404

PIPESIZES = {
    1: ('DN 4', 'DN 4 (1/8")'), 2: ('DN 6', 'DN 6 (1/4")'), 3: ('DN 10', 'DN 10 (3/8")'),
    4: ('DN 15', 'DN 15 (1/2")'), 5: ('DN 25', 'DN 25 (1")'), 6: ('DN 50', 'DN 50 (2")'),
    7: ('DN 80', 'DN 80 (3")'), 8: ('DN 100', 'DN 100 (4")'),
}

TYPES = {
    # id: (name, glass length mm, min scale length, max scale length, max divisions, sort)
    1: ('Brisa20', 100, 50, 100, 50, 1),
    2: ('Brisa21', 160, 80, 160, 50, 2),
    3: ('Brisa90', 60, 30, 60, 30, 3),
    4: ('VX70', 80, 35, 80, 40, 4),
    5: ('VX72', 80, 35, 80, 40, 5),
    6: ('VX75', 80, 35, 80, 40, 6),
}
TYPE_NAMES_SPECIAL = ('Sondergerät', 'Special device', 'Appareil spécial')

# The level meter: its device type and indicator, set by the TavorDX transmitter's level defaults.
# It is no flow meter of the calibration's device list (GUI 0) and is offered for TavorDX only.
LEVEL_TYPE = (15, 'Klemo')
LEVEL_INDICATOR = (22, 'Halvin')
LEVEL_MODELS = {'TavorDX'}

INDICATORS = {
    1: ('Glasskala, Standardbereich', 'Glass scale, standard range', 'Échelle en verre, étendue standard', 1),
    5: ('Glasskala, kundenspezifisch', 'Glass scale, customer range', 'Échelle en verre, étendue client', 2),
    2: ('Zeigeranzeige', 'Pointer indicator', 'Indicateur à aiguille', 3),
    3: ('Zeigeranzeige mit Grenzkontakten', 'Pointer indicator with limit switches',
        'Indicateur à aiguille avec contacts de seuil', 4),
    4: ('Digitalanzeige', 'Digital display', 'Affichage numérique', 5),
}

# output signals: id -> (de, en, fr, output-signal type, mA min, mA max)
OUTPUT_SIGNALS = {
    1: ('ohne', 'none', 'sans', 0, 0.0, 0.0),
    2: ('TavorDX 4-20 mA HART', 'TavorDX 4-20 mA HART', 'TavorDX 4-20 mA HART', 1, 4.0, 20.0),
    3: ('TavorD 4-20 mA', 'TavorD 4-20 mA', 'TavorD 4-20 mA', 2, 4.0, 20.0),
    4: ('TavorBX 4-20 mA HART Ex', 'TavorBX 4-20 mA HART Ex', 'TavorBX 4-20 mA HART Ex', 3, 4.0, 20.0),
    5: ('TavorB 4-20 mA HART', 'TavorB 4-20 mA HART', 'TavorB 4-20 mA HART', 4, 4.0, 20.0),
    6: ('Lumo 4-20 mA HART', 'Lumo 4-20 mA HART', 'Lumo 4-20 mA HART', 5, 4.0, 20.0),
    7: ('Grenzkontakte', 'Limit switches', 'Contacts de seuil', 0, 0.0, 0.0),
}
EOS_MODEL = {2: 'TavorDX', 3: 'TavorD', 4: 'TavorBX', 5: 'TavorII', 6: 'Lumo'}
EOS_TYPE_MODEL = {1: 'TavorDX', 2: 'TavorD', 3: 'TavorBX', 4: 'TavorII', 5: 'Lumo'}


class Float:
    def __init__(self, fid, code, shape, pipesize, diameter, volume_cm3, names, materials,
                 horizontal=False, correction=False):
        self.id, self.code, self.shape, self.pipesize = fid, code, shape, pipesize
        self.diameter, self.volume, self.names = diameter, volume_cm3, names
        self.materials = materials
        self.horizontal, self.correction = horizontal, correction

    def mass(self, material):
        return self.volume * MATERIALS[material][3]


def ball(fid, d, pipesize, materials):
    volume = math.pi / 6.0 * d ** 3 / 1000.0
    text = ('%.1f' % d)
    return Float(fid, 'K%d' % round(d * 10), 'K', pipesize, d, volume,
                 ('Kugel Ø %s mm' % text.replace('.', ','), 'Ball Ø %s mm' % text,
                  'Bille Ø %s mm' % text.replace('.', ',')), materials)


class Cone:
    def __init__(self, cid, name, delta_max, special=False):
        self.id, self.name, self.delta_max, self.special = cid, name, delta_max, special


# A series: one device type, its output families (V-number prefix, family number), the floats
# with the cones of each, and the materials per phase.
class Series:
    def __init__(self, type_id, families, glass, variants):
        self.type_id, self.families, self.glass, self.variants = type_id, families, glass, variants
        self.entries = []  # (float, [cones], {liquid: materials})

    def add(self, flt, cones, liquid_materials, gas_materials):
        self.entries.append((flt, cones, {True: liquid_materials, False: gas_materials}))


def build_series():
    glass_balls = [7, 8, 1]
    rotating = [1, 2, 4]
    series = []

    # variants of glass meters: standard records on the standard scale, the others on a customer
    # scale; no electric output
    glass_variants = {'std': [(1, 1)], 'normal': [(5, 1)]}

    s = Series(3, [('QR50', 7), ('QR57', 10)], True, glass_variants)
    s.add(ball(1, 1.6, 1, glass_balls), [Cone(1, 'G 1.6-1', 1.25), Cone(2, 'G 1.6-2', 1.60)],
          glass_balls, glass_balls)
    series.append(s)

    s = Series(1, [('QR51', 8), ('QR58', 11)], True, glass_variants)
    s.add(ball(2, 3.2, 1, glass_balls), [Cone(3, 'G 3.2-1', 1.20), Cone(4, 'G 3.2-2', 1.45)],
          glass_balls, glass_balls)
    s.add(ball(3, 4.8, 2, glass_balls), [Cone(5, 'G 4.8-1', 1.20), Cone(6, 'G 4.8-2', 1.45)],
          glass_balls, glass_balls)
    s.add(ball(4, 6.4, 2, glass_balls), [Cone(7, 'G 6.4-1', 1.25), Cone(8, 'G 6.4-2', 1.55)],
          glass_balls, glass_balls)
    series.append(s)

    s = Series(2, [('QR52', 9), ('QR59', 12)], True, glass_variants)
    s.add(Float(5, 'D10', 'D', 3, 9.5, 0.30, ('Drehschwebekörper DS 10', 'Rotating float DS 10',
                                               'Flotteur tournant DS 10'), rotating),
          [Cone(9, 'G 10-1', 1.20), Cone(10, 'G 10-2', 1.40)], rotating, rotating)
    s.add(Float(6, 'D15', 'D', 4, 14.5, 1.05, ('Drehschwebekörper DS 15', 'Rotating float DS 15',
                                                'Flotteur tournant DS 15'), rotating),
          [Cone(11, 'G 15-1', 1.20), Cone(12, 'G 15-2', 1.40), Cone(13, 'G 15-3', 1.70)],
          rotating, rotating)
    series.append(s)

    # metal-tube meters: pointer, pointer with limit switches, or a transmitter
    vx70 = Series(4, [('VX70', 1)], False,
                  {'normal': [(2, 1), (3, 7), (4, 2), (4, 3), (4, 5)]})
    sizes = [(4, 15, 14.0, 1.10), (5, 25, 23.5, 4.2), (6, 50, 46.0, 28.0), (7, 80, 72.0, 95.0),
             (8, 100, 90.0, 170.0)]
    for i, (ps, dn, d, vol) in enumerate(sizes):
        f_std = Float(10 + i, 'S', 'S', ps, d, vol,
                      ('SK %d Standard' % dn, 'Float %d standard' % dn, 'Flotteur %d standard' % dn),
                      [1, 5, 6, 3, 2], correction=True)
        f_vi = Float(15 + i, 'V', 'V', ps, d * 0.97, vol * 0.85,
                     ('SK %d viskositätsunempfindlich' % dn, 'Float %d viscosity-immune' % dn,
                      'Flotteur %d insensible à la viscosité' % dn), [1, 5, 6, 3, 2], correction=True)
        cones = [Cone(20 + i, 'K %d.1' % dn, 1.35), Cone(30 + i, 'K %d.2' % dn, 1.60, special=True)]
        vx70.add(f_std, cones, [1, 5, 6, 3], [1, 5, 2])
        vx70.add(f_vi, cones, [1, 5, 6], [1, 5])
    series.append(vx70)

    vx72 = Series(5, [('VX72', 2)], False, {'normal': [(2, 1), (4, 4), (4, 5)]})
    for i, (ps, dn, d, vol) in enumerate(sizes[:3]):
        f_h = Float(20 + i, 'H', 'H', ps, d, vol,
                    ('SK %d horizontal' % dn, 'Float %d horizontal' % dn, 'Flotteur %d horizontal' % dn),
                    [1], horizontal=True, correction=True)
        vx72.add(f_h, [Cone(40 + i, 'KH %d' % dn, 1.40)], [1], [1])
    series.append(vx72)

    vx75 = Series(6, [('VX75', 3)], False, {'normal': [(4, 6), (4, 2)]})
    for i, (ps, dn, d, vol) in enumerate(sizes[:2]):
        f_std = Float(10 + i, 'S', 'S', ps, d, vol, None, None, correction=True)
        vx75.add(f_std, [Cone(50 + i, 'KL %d' % dn, 1.35)], [1, 5], [1, 5])
    series.append(vx75)
    return series


def aru_table_for(flt):
    code = '%s%03d' % (flt.shape, round(flt.diameter * 10))
    return 'ARU_' + code
