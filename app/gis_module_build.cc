// The build of the program that korveld-gdal.so belongs to: the module's
// entry kGisModuleBuildEntry (app/gis_module.h), a plain C function of a C
// string, which the program asks before anything else of the module.
extern "C" __attribute__((visibility("default"))) const char*
korveld_gis_module_build() {
  return KORVELD_BUILD;
}
