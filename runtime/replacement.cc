#include "runtime/replacement.h"

namespace korveld {

int Replacement::commit(FileSystem& file_system) const {
  return file_system.rename(temporary_, target_);
}

void Replacement::abandon(FileSystem& file_system) const {
  file_system.remove(temporary_);
}

std::string temporary_mark(int process_id) {
  return ".korveld-" + std::to_string(process_id);
}

std::string temporary_path(std::string_view folder, std::string_view file,
                           std::string_view mark, TemporaryName form,
                           int attempt) {
  std::string path;
  path.reserve(folder.size() + 1 + file.size() + mark.size());
  path.append(folder);
  if (form == TemporaryName::kWithTargetName) {
    path.push_back('.');
    path.append(file);
  }
  path.append(mark);
  if (attempt > 0) {
    path.push_back('-');
    path.append(std::to_string(attempt));
  }
  return path;
}

}  // namespace korveld
