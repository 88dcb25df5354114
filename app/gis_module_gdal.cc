// The GDAL side of the GIS parts: the entry of korveld-gdal.so.
#include <optional>

#include "app/gis_module.h"
#include "gis/annotation_file.h"
#include "gis/coordinate_system.h"
#include "gis/gdal_library.h"
#include "gis/index_records.h"
#include "gis/series_step.h"
#include "gis/sheet_steps.h"

namespace korveld {
namespace {

// `text` on one line: each control byte, a CR or LF among them, as a space,
// for the headers of files, which a line break would cut in two.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& byte : line) {
    // The cast matters where plain char is signed: without it the bytes of UTF-8 letters, 0x80 and
    // above, would be negative, count as below 0x20 and be blanked.
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f) byte = ' ';
  }
  return line;
}

class GdalRunParts final : public GisRunParts {
 public:
  // Decides once, from the request, which steps exist; the accessors below only hand out what was
  // made here. A CRS text that GDAL does not take leaves `crs_` empty, and then at most the probe
  // is made.
  GdalRunParts(Channels& channels, const RunRequest& request) {
    if (!request.crs.empty()) {
      std::string message;
      crs_ = CoordinateSystem::from_user_input(request.crs, message);
    }
    const CoordinateSystem* crs = crs_ ? &*crs_ : nullptr;
    if (request.check) {
      // The probe is made for a check even without a CRS, and then gets nullptr for it.
      probe_.emplace(channels, crs, request.rules.tolerance);
      if (crs != nullptr && !request.index.empty()) {
        // In a check the index has its own writer; in a conversion the series step below writes
        // it, with the mosaic.
        index_.emplace(*crs, request.index, request.annotations.image_service);
      }
    } else if (crs != nullptr) {
      sidecars_.emplace(channels, *crs);
      if (!request.mosaic.empty() || !request.index.empty()) {
        series_.emplace(
            channels, *crs, request.rules,
            SeriesFiles{request.mosaic, request.resolution, request.index,
                        request.annotations.image_service});
      }
    }
    // Outside the branches above, because annotations can go with a check as well as with a
    // conversion.
    if (crs != nullptr && !request.check_settings.annotations.empty()) {
      annotations_.emplace(channels, *crs, request.rules, request.annotations);
    }
  }

  SheetStep* conversion_step() override {
    return sidecars_ ? &*sidecars_ : nullptr;
  }
  SheetProbe* check_probe() override { return probe_ ? &*probe_ : nullptr; }
  BatchFile* batch_file() override {
    return annotations_ ? &*annotations_ : nullptr;
  }
  BatchStep* batch_step() override { return series_ ? &*series_ : nullptr; }
  RecordFile* record_file() override { return index_ ? &*index_ : nullptr; }
  void add_outputs(RunOutputs& outputs, Channels& channels) override {
    if (series_) series_->add_outputs(outputs, channels);
  }
  int conversion_status() const override {
    return sidecars_ && sidecars_->left_count() > 0 ? 1 : 0;
  }

 private:
  // Declared before the steps, so destroyed after them: they are built from a pointer or reference
  // to the value in here.
  std::optional<CoordinateSystem> crs_;
  std::optional<SidecarStep> sidecars_;
  std::optional<ScanProbe> probe_;
  std::optional<AnnotationFile> annotations_;
  std::optional<SeriesStep> series_;
  std::optional<IndexRecords> index_;
};

class GdalModule final : public GisModule {
 public:
  std::string parts_text() const override {
    return "with GDAL " + gdal_release() +
           ": --crs CRS for conversions and checks, scan sidecars, the "
           "shadowed and outside flags\n";
  }

  // Writes to `request` only once GDAL has taken the text. The text itself is kept as given, and
  // GdalRunParts reads it again for the run; only the name and the WKT are put on one line.
  bool take_crs(std::string_view text, RunRequest& request) const override {
    std::string message;
    std::optional<CoordinateSystem> crs =
        CoordinateSystem::from_user_input(text, message);
    if (!crs) return false;
    request.crs = text;
    request.check_settings.epsg_code = crs->epsg_code();
    request.check_settings.crs_name = one_line(crs->name());
    request.check_settings.crs_wkt = one_line(crs->wkt());
    return true;
  }

  std::unique_ptr<GisRunParts> make_parts(
      Channels& channels, const RunRequest& request) const override {
    return std::make_unique<GdalRunParts>(channels, request);
  }
};

}  // namespace
}  // namespace korveld

extern "C" __attribute__((visibility("default"))) const korveld::GisModule*
korveld_gis_module() {
  // Made at the first call and kept until the process ends, so callers share this one object and
  // must not delete it.
  static const korveld::GdalModule module;
  return &module;
}
