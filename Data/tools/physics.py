"""Physical models behind the default databases.

Everything here is published physical data or a published correlation:
- water density: Tanaka et al. (2001) formula for air-free water at 101.325 kPa;
- water viscosity: IAPWS/CRC tabulated values at 0.1 MPa;
- gas densities: ideal gas with the second virial coefficient from the Pitzer/Abbott correlation
  (critical constants and acentric factors from the usual tables);
- gas viscosities: Sutherland's law with the constants of the usual engineering tables;
- liquids other than water: tabulated values at atmospheric pressure.
Temperatures are in degrees Celsius unless a name says kelvin.
"""

import math

R = 8.314462618  # J/(mol K)
KELVIN = 273.15  # thermodynamic offset; the programs' own unit arithmetic uses 273


def interp(table, x):
    """Linear interpolation in a list of (x, y) pairs sorted by x (clamped at the ends)."""
    if x <= table[0][0]:
        return table[0][1]
    for (x0, y0), (x1, y1) in zip(table, table[1:]):
        if x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return table[-1][1]


# --- Water --------------------------------------------------------------------------------------

def water_density(t):
    """kg/m3 at 101.325 kPa (Tanaka et al. 2001)."""
    a1, a2, a3, a4, a5 = -3.983035, 301.797, 522528.9, 69.34881, 999.974950
    return a5 * (1.0 - (t + a1) ** 2 * (t + a2) / (a3 * (t + a4)))


# mPa s at 0.1 MPa, every 5 degrees Celsius (IAPWS 2008 / CRC Handbook)
WATER_VISCOSITY = [
    (0, 1.7914), (5, 1.5188), (10, 1.3060), (15, 1.1375), (20, 1.0016), (25, 0.8900),
    (30, 0.7972), (35, 0.7191), (40, 0.6527), (45, 0.5958), (50, 0.5465), (55, 0.5036),
    (60, 0.4660), (65, 0.4329), (70, 0.4035), (75, 0.3774), (80, 0.3540), (85, 0.3331),
    (90, 0.3142), (95, 0.2972), (100, 0.2816)]


def water_viscosity(t):
    return interp(WATER_VISCOSITY, t)


# --- Other liquids at atmospheric pressure ------------------------------------------------------

# Ethanol: density kg/m3 and viscosity mPa s (CRC Handbook, Landolt-Boernstein)
ETHANOL_DENSITY = [(-20, 823.2), (-10, 814.8), (0, 806.3), (10, 797.9), (20, 789.3), (30, 780.7),
                   (40, 772.0), (50, 763.1), (60, 754.1), (70, 745.0)]
ETHANOL_VISCOSITY = [(-20, 2.84), (-10, 2.23), (0, 1.786), (10, 1.451), (20, 1.189), (30, 0.991),
                     (40, 0.826), (50, 0.701), (60, 0.591), (70, 0.504)]
# Methanol
METHANOL_DENSITY = [(-20, 828.9), (-10, 819.6), (0, 810.0), (10, 800.9), (20, 791.8),
                    (30, 782.4), (40, 772.9), (50, 763.4), (60, 753.7)]
METHANOL_VISCOSITY = [(-20, 1.26), (-10, 1.01), (0, 0.817), (10, 0.690), (20, 0.594),
                      (30, 0.510), (40, 0.449), (50, 0.396), (60, 0.351)]

# Aqueous ethylene glycol, weight % glycol: density (kg/m3) and viscosity (mPa s) at 20 C, with
# the temperature behaviour of the published heat-transfer fluid tables.
GLYCOL_AT_20 = {0: (998.2, 1.002), 10: (1012.6, 1.30), 20: (1026.2, 1.66), 30: (1039.6, 2.17),
                40: (1052.6, 2.90), 50: (1065.3, 3.98), 60: (1077.3, 5.55)}
# Freezing points (degrees Celsius) by concentration
GLYCOL_FREEZING = {0: 0.0, 10: -3.4, 20: -7.9, 30: -15.4, 40: -24.8, 50: -36.8, 60: -52.0}


def glycol_density(c, t):
    rho20, _ = GLYCOL_AT_20[c]
    if c == 0:
        return water_density(t)
    # volumetric expansion grows with concentration (about 0.00046 1/K at 30 %, 0.00063 at 60 %)
    beta = 0.00026 + 0.0000063 * c
    return rho20 * (1.0 - beta * (t - 20.0) - 0.0000015 * (t - 20.0) ** 2 * (1 - c / 100.0))


def glycol_viscosity(c, t):
    if c == 0:
        return water_viscosity(t)
    _, eta20 = GLYCOL_AT_20[c]
    # Andrade form eta = A exp(B / T) with an activation temperature rising with concentration
    b = 1880.0 + 22.0 * c
    return eta20 * math.exp(b * (1.0 / (t + KELVIN) - 1.0 / (20.0 + KELVIN)))


# --- Gases --------------------------------------------------------------------------------------

class Gas:
    def __init__(self, molar_mass, tc, pc_bar, omega, mu0, t0, sutherland):
        self.M = molar_mass / 1000.0  # kg/mol
        self.tc = tc
        self.pc = pc_bar * 1e5
        self.omega = omega
        self.mu0 = mu0  # micro Pa s at t0 (kelvin)
        self.t0 = t0
        self.S = sutherland

    def second_virial(self, tk):
        """m3/mol (Pitzer correlation with Abbott's functions)."""
        tr = tk / self.tc
        b0 = 0.083 - 0.422 / tr ** 1.6
        b1 = 0.139 - 0.172 / tr ** 4.2
        return (b0 + self.omega * b1) * R * self.tc / self.pc

    def compressibility(self, t, p_bar):
        tk = t + KELVIN
        return 1.0 + self.second_virial(tk) * p_bar * 1e5 / (R * tk)

    def density(self, t, p_bar):
        """kg/m3."""
        tk = t + KELVIN
        return p_bar * 1e5 * self.M / (self.compressibility(t, p_bar) * R * tk)

    def viscosity(self, t):
        """mPa s (pressure influence below 40 bar neglected)."""
        tk = t + KELVIN
        mu = self.mu0 * (tk / self.t0) ** 1.5 * (self.t0 + self.S) / (tk + self.S)
        return mu / 1000.0


GASES = {
    # name: Gas(M g/mol, Tc K, Pc bar, omega, mu0 uPa s, T0 K, Sutherland K)
    'air': Gas(28.9647, 132.5, 37.7, 0.035, 17.16, 273.15, 110.4),
    'n2': Gas(28.0134, 126.2, 33.98, 0.037, 17.81, 300.55, 111.0),
    'o2': Gas(31.9988, 154.58, 50.43, 0.022, 20.18, 292.25, 127.0),
    'ar': Gas(39.948, 150.86, 48.98, -0.002, 21.25, 273.15, 144.0),
    'co2': Gas(44.0095, 304.13, 73.77, 0.225, 14.8, 293.15, 240.0),
    'ch4': Gas(16.043, 190.56, 45.99, 0.011, 10.87, 293.15, 198.0),
    'h2': Gas(2.01588, 33.19, 13.13, -0.216, 8.76, 293.85, 72.0),
    'he': Gas(4.0026, 5.19, 2.27, -0.39, 19.0, 273.15, 79.4),
}
