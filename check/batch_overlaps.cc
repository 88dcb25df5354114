#include "check/batch_overlaps.h"

#include <cmath>

namespace korveld {
namespace {

// The smaller pixel size of a sheet with figures, in map units: the fit's,
// or the world file's where there is no fit.
double pixel_size(const SheetCheck& sheet) {
  double pixel =
      std::min(std::fabs(sheet.fit_scale_x), std::fabs(sheet.fit_scale_y));
  if (std::isfinite(pixel)) return pixel;
  return std::min(std::fabs(sheet.pixel_size_x), std::fabs(sheet.pixel_size_y));
}

}  // namespace

void BatchOverlaps::add(const SheetCheck& sheet, std::size_t record) {
  key_.assign(sheet.sheet);
  for (char& byte : key_) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
  }
  auto [found, added] = by_name_.try_emplace(key_, names_.size());
  if (added) names_.push_back({sheet.sheet, 0, 0, {}, kNoRecord});
  Name& name = names_[found->second];
  ++name.times;
  if (sheet.status == SheetStatus::kOk) ++name.ok_times;
  if (record != kNoRecord) name.records.push_back(record);
  // Points that disagree or are out of order make no neatline to go by;
  // their own flags say so.
  if (name.neatline != kNoRecord || !sheet.has_figures ||
      sheet.has(CheckFlag::kInconsistent) || sheet.has(CheckFlag::kOrder)) {
    return;
  }
  name.neatline = neatlines_.size();
  neatlines_.push_back({footprint_ring(sheet), pixel_size(sheet)});
  owners_.push_back(found->second);
}

std::vector<BatchOverlaps::Listed> BatchOverlaps::find(double tolerance) const {
  std::vector<std::vector<std::size_t>> overlaps =
      find_overlaps(neatlines_, tolerance);
  std::vector<Listed> listed;
  for (const Name& name : names_) {
    Listed entry{&name.name, name.times, name.ok_times, {}, {}};
    if (name.neatline != kNoRecord) {
      for (std::size_t other : overlaps[name.neatline]) {
        entry.overlaps.push_back(&names_[owners_[other]].name);
      }
    }
    if (entry.times < 2 && entry.overlaps.empty()) continue;
    if (!entry.overlaps.empty()) entry.records = name.records;
    listed.push_back(std::move(entry));
  }
  return listed;
}

}  // namespace korveld
