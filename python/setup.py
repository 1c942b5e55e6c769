"""Builds the package's native part: Brennik's C interface and the solver,
compiled from the source tree this folder belongs to into one shared
library that the package loads with ctypes. The tree is the folder above
this one, or BRENNIK_SOURCE_DIR."""
import glob
import os
import re

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.environ.get("BRENNIK_SOURCE_DIR") or os.path.join(here, ".."))
if not os.path.isfile(os.path.join(root, "include", "brennik.h")):
    raise SystemExit(f"brennik: no Brennik source tree at {root}; build from a checkout or set BRENNIK_SOURCE_DIR")

with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
    version = re.search(r"project\(brennik VERSION ([0-9.]+)", f.read()).group(1)

# The solver is every source of its three layers, as CMake's brennik_solver.
sources = [os.path.join(root, "library", "brennik_c.cpp")]
for layer in ("instance", "search", "weighting"):
    sources += sorted(glob.glob(os.path.join(root, layer, "*.cpp")))



class build_native(build_ext):
    # The sources lie outside this folder, which the package's file lists
    # must not name; the compiler gets them only here.
    def build_extension(self, ext):
        ext.sources = sources
        super().build_extension(ext)


native = Extension(
    "brennik._libbrennik",
    sources=[],
    include_dirs=[root, os.path.join(root, "include")],
    define_macros=[("BRENNIK_VERSION", f'"{version}"'), ("NDEBUG", None)],
    extra_compile_args=["-std=c++20", "-O3", "-fvisibility=hidden", "-fvisibility-inlines-hidden", "-g0"],
    libraries=["z", "bz2", "lzma"],
    language="c++",
)

setup(version=version, ext_modules=[native], cmdclass={"build_ext": build_native})
