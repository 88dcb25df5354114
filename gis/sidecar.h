// The GDAL sidecar of a scan, IMAGE.aux.xml: the file in which GDAL keeps
// what a raster's own format cannot hold. korveld puts the sheet's CRS in
// it, as <SRS>, and never a GeoTransform, which would override the world
// file.
#ifndef KORVELD_GIS_SIDECAR_H_
#define KORVELD_GIS_SIDECAR_H_

#include <string>
#include <string_view>

namespace korveld {

// What a sidecar holds that decides the scan's placement in place of the
// world file, if anything.
enum class SidecarPlacement {
  kNone,          // nothing: the world file places the scan
  kGeoTransform,  // a <GeoTransform>
  kGcpList,       // a <GCPList>
  kUnreadable,    // no <PAMDataset> document
  // A <PAMDataset> that GDAL does not read: something before it but white
  // space and a byte-order mark (an XML declaration, a comment, a DOCTYPE).
  kNotReadByGdal,
};

// What the sidecar `text` holds:
//   "<PAMDataset><SRS>EPSG:31467</SRS></PAMDataset>" -> kNone
//   "<PAMDataset><GeoTransform>1,2,0,3,0,-2</GeoTransform></PAMDataset>"
//                                                     -> kGeoTransform
//   "no xml" -> kUnreadable
//   "<?xml version=\"1.0\"?><PAMDataset/>" -> kNotReadByGdal
SidecarPlacement sidecar_placement(std::string_view text);

// The sidecar's name for a scan: "K3120001.tif" -> "K3120001.tif.aux.xml".
std::string sidecar_name(std::string_view scan);

// What becomes of a sidecar given a CRS.
struct SidecarUpdate {
  enum Outcome {
    kWrite,      // `text` is the sidecar to write
    kUnchanged,  // it holds that CRS already and nothing else needs writing
    kLeft,       // it is left as it is: see `placement`
  };
  Outcome outcome = kWrite;
  SidecarPlacement placement = SidecarPlacement::kNone;
  std::string text;
};

// The sidecar that holds the CRS `srs_wkt` as its <SRS>, from the sidecar
// there now (`existing`, nullptr when there is none). Everything else an
// existing sidecar holds is kept (metadata, statistics, band entries); an
// <SRS> of its own is replaced, axis mapping and all. One that places the
// scan itself, is unreadable or is not read by GDAL is left: kLeft.
//   nullptr, "EPSG:31467" -> kWrite
//     "<PAMDataset>\n  <SRS>EPSG:31467</SRS>\n</PAMDataset>\n"
SidecarUpdate sidecar_with_srs(const std::string* existing,
                               std::string_view srs_wkt);

}  // namespace korveld

#endif  // KORVELD_GIS_SIDECAR_H_
