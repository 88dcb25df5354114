// IIIF Georeference Annotations: a sheet's registration as web map viewers
// read it, its scan served by a IIIF image server. One AnnotationPage holds
// an Annotation per sheet, in the form of the IIIF Georeference Extension
// 1.0:
//   {
//     "@context": [
//       "http://iiif.io/api/extension/georef/1/context.json",
//       "http://iiif.io/api/presentation/3/context.json"
//     ],
//     "type": "AnnotationPage",
//     "items": [
//       {
//         "@context": [ ...the same two... ],
//         "id": "https://iiif.example.org/iiif/3/K3120001#georeference",
//         "type": "Annotation",
//         "motivation": "georeferencing",
//         "target": {
//           "type": "SpecificResource",
//           "source": {
//             "id": "https://iiif.example.org/iiif/3/K3120001",
//             "type": "ImageService3",
//             "width": 1601,
//             "height": 1601
//           },
//           "selector": {
//             "type": "SvgSelector",
//             "value": "<svg width=\"1601\" height=\"1601\"><polygon
//               points=\"0.5,0.5 1600.5,0.5 1600.5,1600.5 0.5,1600.5\"/></svg>"
//           }
//         },
//         "body": {
//           "type": "FeatureCollection",
//           "transformation": {"type": "polynomial", "options": {"order": 1}},
//           "resourceCrs": {
//             "name": "DHDN / 3-degree Gauss-Kruger zone 3",
//             "definition": "+proj=tmerc +lat_0=0 +lon_0=9 ..."
//           },
//           "features": [
//             {
//               "type": "Feature",
//               "properties": {"resourceCoords": [0.5, 0.5]},
//               "geometry": {"type": "Point",
//                            "coordinates": [9.45727401, 51.24012983]}
//             },
//             ...points 2, 3 and 4...
//           ]
//         }
//       }
//     ]
//   }
// (each member and item on a line of its own, two spaces of indent, as
// JsonWriter lays out every document). Pixel positions are plain decimals,
// never with an exponent, as the SVG holds them; longitudes and latitudes
// are plain decimals with at least 8 places.
#ifndef KORVELD_GIS_GEOREFERENCE_ANNOTATION_H_
#define KORVELD_GIS_GEOREFERENCE_ANNOTATION_H_

#include <array>
#include <string>
#include <string_view>

#include "check/image_service.h"
#include "check/json_writer.h"
#include "runtime/print_target.h"

namespace korveld {

// A control point as the annotation holds it.
struct AnnotatedPoint {
  // Image pixels of the served image, from the outer corner of its
  // upper-left pixel, x right and y down.
  double resource_x = 0;
  double resource_y = 0;
  // WGS84, in degrees.
  double longitude = 0;
  double latitude = 0;
};

struct GeoreferenceAnnotation {
  std::string_view service_id;  // the image service's identifier
  ImageApi image_api = ImageApi::kVersion3;
  long long width = 0;  // the served image's size in pixels
  long long height = 0;
  std::array<AnnotatedPoint, 4> points;  // control points 1 to 4
  // Allmaps' resourceCrs, the map's CRS in which a viewer fits the points:
  // its name and a definition proj4js reads, both UTF-8; none when the
  // definition is empty.
  std::string_view crs_name;
  std::string_view crs_definition;
};

// The SVG selector's value: the neatline, the ring of points 1, 3, 4, 2
// (upper left, upper right, lower right, lower left), in the image's
// pixels:
//   "<svg width=\"1601\" height=\"1601\"><polygon points=\"0.5,0.5
//    1600.5,0.5 1600.5,1600.5 0.5,1600.5\"/></svg>" (one line)
std::string neatline_svg(const GeoreferenceAnnotation& annotation);

// Writes an AnnotationPage to `file` one annotation at a time, so that a
// batch of any size holds only one annotation in memory.
class AnnotationPageWriter {
 public:
  // Writes the page's start to `file`.
  explicit AnnotationPageWriter(PrintTarget& file);

  void add(const GeoreferenceAnnotation& annotation);
  // Writes the page's end; no annotation may follow.
  void finish();

 private:
  PrintTarget& file_;
  JsonWriter json_;
  std::string digits_;  // scratch space kept from annotation to annotation
  bool empty_ = true;
};

}  // namespace korveld

#endif  // KORVELD_GIS_GEOREFERENCE_ANNOTATION_H_
