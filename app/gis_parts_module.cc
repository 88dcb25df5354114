// The GIS parts of a build with GDAL, from its module; where the module
// cannot be had, a run goes on as in a build without GDAL.
#include "app/gis_module.h"
#include "app/gis_parts.h"

namespace korveld {

std::string gis_parts_text(FileSystem& file_system) {
  std::string why;
  const GisModule* module = find_gis_module(file_system, why);
  if (module != nullptr) return module->parts_text();
  return "without GDAL, its module could not be loaded (" + why +
         "): no --crs for conversions, no scan sidecars, no shadowed or "
         "outside flags\n";
}

bool take_gis_crs(FileSystem& file_system, std::string_view text,
                  RunRequest& request) {
  std::string why;
  const GisModule* module = find_gis_module(file_system, why);
  return module != nullptr && module->take_crs(text, request);
}

struct GisParts::Parts {
  std::unique_ptr<GisRunParts> run_parts;
};

GisParts::GisParts(Channels& channels, const RunRequest& request)
    : parts_(std::make_unique<Parts>()) {
  // A default conversion needs no GDAL: it never loads the module.
  if (!request.check && request.crs.empty()) return;
  std::string why;
  const GisModule* module =
      find_gis_module(channels.console().file_system(), why);
  if (module == nullptr) return;
  parts_->run_parts = module->make_parts(channels, request);
}

GisParts::~GisParts() = default;

SheetStep* GisParts::conversion_step() {
  return parts_->run_parts ? parts_->run_parts->conversion_step() : nullptr;
}

SheetProbe* GisParts::check_probe() {
  return parts_->run_parts ? parts_->run_parts->check_probe() : nullptr;
}

BatchFile* GisParts::batch_file() {
  return parts_->run_parts ? parts_->run_parts->batch_file() : nullptr;
}

BatchStep* GisParts::batch_step() {
  return parts_->run_parts ? parts_->run_parts->batch_step() : nullptr;
}

RecordFile* GisParts::record_file() {
  return parts_->run_parts ? parts_->run_parts->record_file() : nullptr;
}

void GisParts::add_outputs(RunOutputs& outputs, Channels& channels) {
  if (parts_->run_parts) parts_->run_parts->add_outputs(outputs, channels);
}

int GisParts::conversion_status() const {
  return parts_->run_parts ? parts_->run_parts->conversion_status() : 0;
}

}  // namespace korveld
