"""Builds the package's native part: Brennik's C interface and the solver as
one shared library, made by the project's own CMake build (its shared
library target) from the source tree this folder belongs to, and loaded by
the package with ctypes. The tree is the folder above this one, or
BRENNIK_SOURCE_DIR. CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs."""
import os
import re
import shutil
import subprocess

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.environ.get("BRENNIK_SOURCE_DIR") or os.path.join(here, ".."))
if not os.path.isfile(os.path.join(root, "include", "brennik.h")):
    raise SystemExit(f"brennik: no Brennik source tree at {root}; build from a checkout or set BRENNIK_SOURCE_DIR")

with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
    version = re.search(r"project\(brennik VERSION ([0-9.]+)", f.read()).group(1)


class cmake_build(build_ext):
    """The library is CMake's; setuptools only puts it into the package."""

    def build_extension(self, ext):
        if shutil.which("cmake") is None:
            raise SystemExit("brennik: building the package needs CMake (Debian: cmake)")
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j", str(os.cpu_count() or 1)]
        subprocess.run(["cmake", "-S", root, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DBRENNIK_TESTS=OFF"],
                       check=True)
        subprocess.run(["cmake", "--build", build, "--target", "brennik_shared", *jobs], check=True)
        library = os.path.join(build, "libbrennik.so")
        if not os.path.exists(library):
            raise SystemExit(f"brennik: the CMake build left no libbrennik.so in {build}")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.realpath(library), target)


setup(version=version, ext_modules=[Extension("brennik._libbrennik", sources=[])],
      cmdclass={"build_ext": cmake_build})
