#include "gis/sidecar.h"

#include <cpl_conv.h>
#include <cpl_minixml.h>

#include <memory>

namespace korveld {
namespace {

struct TreeDeleter {
  void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};
using Tree = std::unique_ptr<CPLXMLNode, TreeDeleter>;

// The parsed document, or nullptr. A text with a NUL byte is none: the
// parser would stop there and the rest would be lost.
Tree parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  std::string copy(text);  // the parser wants a terminated string
  return Tree(CPLParseXMLString(copy.c_str()));
}

// The <PAMDataset> element among the top-level nodes, or nullptr.
CPLXMLNode* pam_dataset(CPLXMLNode* tree) {
  return tree == nullptr ? nullptr : CPLGetXMLNode(tree, "=PAMDataset");
}

// True when GDAL reads the sidecar `text`: its document begins with the
// <PAMDataset> element, after at most a byte-order mark and white space.
// GDAL takes the first node of the document for the dataset, so an XML
// declaration, a comment or a DOCTYPE before it hides all of it.
bool read_by_gdal(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  constexpr std::string_view kRoot = "<PAMDataset";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.substr(0, kRoot.size()) != kRoot || text.size() == kRoot.size()) {
    return false;
  }
  char after = text[kRoot.size()];
  return after == '>' || after == '/' || after == ' ' || after == '\t' ||
         after == '\r' || after == '\n';
}

SidecarPlacement placement_in(CPLXMLNode* dataset) {
  if (dataset == nullptr) return SidecarPlacement::kUnreadable;
  if (CPLGetXMLNode(dataset, "GeoTransform") != nullptr) {
    return SidecarPlacement::kGeoTransform;
  }
  if (CPLGetXMLNode(dataset, "GCPList") != nullptr) {
    return SidecarPlacement::kGcpList;
  }
  return SidecarPlacement::kNone;
}

// True when `srs` holds exactly `wkt` and no attribute.
bool holds_only(const CPLXMLNode* srs, std::string_view wkt) {
  const CPLXMLNode* child = srs->psChild;
  return child != nullptr && child->eType == CXT_Text &&
         child->psNext == nullptr && wkt == child->pszValue;
}

std::string serialized(const CPLXMLNode* tree) {
  char* text = CPLSerializeXMLTree(tree);
  std::string result = text == nullptr ? "" : text;
  CPLFree(text);
  return result;
}

// What the sidecar `text`, parsed as `tree`, holds for GDAL.
SidecarPlacement placement_of(std::string_view text, CPLXMLNode* tree) {
  SidecarPlacement placement = placement_in(pam_dataset(tree));
  if (placement != SidecarPlacement::kUnreadable && !read_by_gdal(text)) {
    return SidecarPlacement::kNotReadByGdal;
  }
  return placement;
}

}  // namespace

SidecarPlacement sidecar_placement(std::string_view text) {
  Tree tree = parse(text);
  return placement_of(text, tree.get());
}

std::string sidecar_name(std::string_view scan) {
  std::string name(scan);
  name += ".aux.xml";
  return name;
}

SidecarUpdate sidecar_with_srs(const std::string* existing,
                               std::string_view srs_wkt) {
  SidecarUpdate update;
  Tree tree;
  if (existing != nullptr) {
    tree = parse(*existing);
    update.placement = placement_of(*existing, tree.get());
    if (update.placement != SidecarPlacement::kNone) {
      update.outcome = SidecarUpdate::kLeft;
      return update;
    }
  } else {
    tree.reset(CPLCreateXMLNode(nullptr, CXT_Element, "PAMDataset"));
  }
  CPLXMLNode* dataset = pam_dataset(tree.get());
  CPLXMLNode* old_srs = CPLGetXMLNode(dataset, "SRS");
  if (old_srs != nullptr && holds_only(old_srs, srs_wkt)) {
    update.outcome = SidecarUpdate::kUnchanged;
    return update;
  }
  // The new <SRS> takes the old one's place, or comes first, where GDAL
  // puts it. It has no axis mapping: GDAL then takes x east, y north, as
  // the world file has them.
  std::string wkt(srs_wkt);
  CPLXMLNode* srs = CPLCreateXMLElementAndValue(nullptr, "SRS", wkt.c_str());
  CPLXMLNode** link = &dataset->psChild;
  if (old_srs != nullptr) {
    while (*link != old_srs) link = &(*link)->psNext;
    srs->psNext = old_srs->psNext;
    old_srs->psNext = nullptr;
    CPLDestroyXMLNode(old_srs);
  } else {
    while (*link != nullptr && (*link)->eType == CXT_Attribute) {
      link = &(*link)->psNext;
    }
    srs->psNext = *link;
  }
  *link = srs;
  update.text = serialized(tree.get());
  return update;
}

}  // namespace korveld
