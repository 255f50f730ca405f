// ov2-fontgen REGULAR.ttf BOLD.ttf PIXELS OUT.cpp: renders the printable ASCII characters of
// two faces with FreeType's light hinting and anti-aliasing and writes them as the
// DialogFontFace records of platform/DialogFont.h.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Glyph {
  unsigned offset, width, rows;
  int left, top, advance;
};

bool RenderFace(FT_Library library, const char* path, unsigned pixels, std::vector<unsigned char>* alpha,
                std::vector<Glyph>* glyphs, int* ascent, int* descent, int* lineHeight) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path, 0, &face) != 0) return false;
  if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return false;
  *ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  *descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  *lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);
  for (unsigned c = 32; c < 127; ++c) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    Glyph g{static_cast<unsigned>(alpha->size()), slot->bitmap.width, slot->bitmap.rows, slot->bitmap_left,
            slot->bitmap_top, static_cast<int>((slot->advance.x + 32) >> 6)};
    for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
      const unsigned char* row = slot->bitmap.buffer + static_cast<long>(y) * slot->bitmap.pitch;
      alpha->insert(alpha->end(), row, row + slot->bitmap.width);
    }
    glyphs->push_back(g);
  }
  FT_Done_Face(face);
  return true;
}

void WriteFace(std::FILE* out, const char* name, unsigned pixels, const std::vector<unsigned char>& alpha,
               const std::vector<Glyph>& glyphs, int ascent, int descent, int lineHeight) {
  std::fprintf(out, "const u8 %sAlpha[] = {", name);
  for (std::size_t i = 0; i < alpha.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n    ", alpha[i]);
  std::fprintf(out, "0};\n\nconst DialogFontFace DialogFont%s = {%u, %d, %d, %d, {\n", name, pixels, ascent, descent,
               lineHeight);
  for (const Glyph& g : glyphs) {
    std::fprintf(out, "    {%u, %u, %u, %d, %d, %d},\n", g.offset, g.width, g.rows, g.left, g.top, g.advance);
  }
  std::fprintf(out, "}, %sAlpha};\n\n", name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: ov2-fontgen REGULAR.ttf BOLD.ttf PIXELS OUT.cpp\n");
    return 1;
  }
  const unsigned pixels = static_cast<unsigned>(std::atoi(argv[3]));
  FT_Library library = nullptr;
  if (pixels < 6 || pixels > 64 || FT_Init_FreeType(&library) != 0) return 1;
  const char* names[2] = {"Regular", "Bold"};
  std::string text;
  std::FILE* out = std::fopen(argv[4], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Made by ov2-fontgen from DejaVu Sans; do not edit.\n#include \"platform/DialogFont.h\"\n\n"
                    "namespace platform {\n\n");
  for (int f = 0; f < 2; ++f) {
    std::vector<unsigned char> alpha;
    std::vector<Glyph> glyphs;
    int ascent = 0, descent = 0, lineHeight = 0;
    if (!RenderFace(library, argv[1 + f], pixels, &alpha, &glyphs, &ascent, &descent, &lineHeight)) {
      std::fprintf(stderr, "ov2-fontgen: cannot render %s\n", argv[1 + f]);
      std::fclose(out);
      std::remove(argv[4]);
      return 1;
    }
    WriteFace(out, names[f], pixels, alpha, glyphs, ascent, descent, lineHeight);
  }
  std::fprintf(out, "}  // namespace platform\n");
  FT_Done_FreeType(library);
  return std::fclose(out) == 0 ? 0 : 1;
}
