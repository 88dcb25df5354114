// The address of a sheet's scan on a IIIF image server, made from the
// template that --image-service gives: the server's address with fields
// that each sheet fills in.
//
// Fields:
//   {name}  the sheet's name as the list holds it
//   {scan}  the scan's file name as the folder holds it, without its folder
//           ("K3120001.tif"), for servers that name images by their file
// Each is written in UTF-8 (a name's bytes above 7Fh taken in code page
// 437, see dos_text.h) and percent-encoded but for the letters, digits and
// "-._~" that a path segment holds as they are:
//   "https://iiif.example.org/iiif/3/{name}", sheet "K 31/2"
//     -> "https://iiif.example.org/iiif/3/K%2031%2F2"
//   "https://iiif.example.org/iiif/2/maps%2F{scan}", scan "K3120001.tif"
//     -> "https://iiif.example.org/iiif/2/maps%2FK3120001.tif"
#ifndef KORVELD_CHECK_IMAGE_SERVICE_H_
#define KORVELD_CHECK_IMAGE_SERVICE_H_

#include <string>
#include <string_view>

namespace korveld {

// The IIIF Image API version of the image server: its service type and the
// name of the identifier's member.
enum class ImageApi {
  kVersion2,  // "ImageService2", "@id"
  kVersion3,  // "ImageService3", "id"
};

// What --annotations asks for besides the file's name.
struct AnnotationSettings {
  std::string image_service;  // the template, see above
  ImageApi image_api = ImageApi::kVersion3;
  // The served image's pixels per pixel of the scan on disk, in (0, 1].
  double image_scale = 1;
};

// True when `text` is a template korveld can fill: an http:// or https://
// address, with at least one field so that every sheet has an address of
// its own, no brace outside a field, no query or fragment ("?", "#"),
// which an image service's identifier never has, and no space, control
// byte, quote, "<", ">", "\", "^", "`" or "|", which no address holds as
// it is.
//   "https://iiif.example.org/iiif/3/{name}" -> true
//   "https://iiif.example.org/iiif/3/map"    -> false (no field)
//   "https://iiif.example.org/{sheet}"       -> false (no such field)
bool is_image_service_template(std::string_view text);

// The identifier of the sheet's image service, from a template for which
// is_image_service_template() holds. This is the sheet's IIIF address
// wherever korveld names one (the annotations' image service; a sheet
// index's iiifUrl).
std::string image_service_id(std::string_view template_text,
                             std::string_view sheet,
                             std::string_view scan_file);

// The identifier of the georeference annotation of the sheet whose image
// service is `service_id`: that address with the fragment "#georeference".
//   "https://iiif.example.org/iiif/3/K3120001"
//     -> "https://iiif.example.org/iiif/3/K3120001#georeference"
std::string georeference_annotation_id(std::string_view service_id);

}  // namespace korveld

#endif  // KORVELD_CHECK_IMAGE_SERVICE_H_
