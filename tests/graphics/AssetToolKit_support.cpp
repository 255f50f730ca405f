/*
 * Starts ov2tool as a child process, waits for it, and decodes the PNG files it leaves behind into
 * packed RGB. Pixels and palette entries are both turned into 0xRRGGBB, so a test can compare them
 * directly. Run the tool first and check its status, then read the picture and check its size
 * before asking for pixels.
 */
#include "AssetToolKit.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

int RunTool(const std::vector<std::string>& args) {
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(tool.c_str(), argv.data());
    // A failed exec shows up as exit status 127, while -1 from RunTool means the child did not
    // exit normally, for example on a signal.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

u32 Png::At(u32 x, u32 y) const {
  const u8* p = &rgb[(static_cast<u64>(y) * width + x) * 3];
  return (static_cast<u32>(p[0]) << 16) | (p[1] << 8) | p[2];
}

// The rectangle must lie inside the picture, since neither this nor At clips.
std::vector<u32> Png::Cell(u32 left, u32 top, u32 w, u32 h) const {
  std::vector<u32> cell;
  for (u32 y = top; y < top + h; ++y) {
    for (u32 x = left; x < left + w; ++x) cell.push_back(At(x, y));
  }
  return cell;
}

Png ReadPng(const std::string& path) {
  Png out;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Png{};
  out.width = image.width;
  out.height = image.height;
  return out;
}

u32 PaletteColour(const u8* palette, u32 index) {
  const u8* e = palette + index * 3;
  return (static_cast<u32>(e[0]) << 16) | (e[1] << 8) | e[2];
}
