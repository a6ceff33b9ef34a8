#include "host/PngFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/HostError.h"
#include "host/ReplacedFile.h"
#include "host/WorldOps.h"

namespace fxhost {

namespace {

// One pixel as the file stores it: red, green, blue, alpha, each 0..255 for
// an 8-bit world and 0..65535 for the deeper ones.
std::array<uint16_t, 4> file_channels(const World& world, int x, int y) {
  const std::byte* src = world.row(y) + static_cast<ptrdiff_t>(x) * bytes_per_pixel(world.depth());
  if (world.depth() == Depth::k8) {
    FX_Pixel8 px;
    std::memcpy(&px, src, sizeof px);
    return {px.red, px.green, px.blue, px.alpha};
  }
  if (world.depth() == Depth::k16) {
    FX_Pixel16 px;
    std::memcpy(&px, src, sizeof px);
    // 0..32768 to 0..65535, rounded.
    const auto wide = [](uint16_t v) {
      return static_cast<uint16_t>((std::min<uint32_t>(v, 32768) * 65535u + 16384u) / 32768u);
    };
    return {wide(px.red), wide(px.green), wide(px.blue), wide(px.alpha)};
  }
  FX_PixelFloat px;
  std::memcpy(&px, src, sizeof px);
  const auto wide = [](float v) {
    const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint16_t>(std::lround(clamped * 65535.0f));
  };
  return {wide(px.red), wide(px.green), wide(px.blue), wide(px.alpha)};
}

// Stores one pixel given as the file's samples on 0..65535 at the world's
// depth: rounded to 0..255 or 0..32768, or divided to 0..1. An 8-bit
// file's samples arrive as v * 257 and come back to v in an 8-bit world.
void store_file_channels(World& world, int x, int y, const std::array<uint16_t, 4>& rgba) {
  if (world.depth() == Depth::k8) {
    const auto narrow = [](uint16_t v) {
      return static_cast<uint8_t>((uint32_t{v} * 255u + 32767u) / 65535u);
    };
    world.pixel8(x, y) =
        FX_Pixel8{narrow(rgba[3]), narrow(rgba[0]), narrow(rgba[1]), narrow(rgba[2])};
  } else if (world.depth() == Depth::k16) {
    const auto narrow = [](uint16_t v) {
      return static_cast<uint16_t>((uint32_t{v} * 32768u + 32767u) / 65535u);
    };
    world.pixel16(x, y) =
        FX_Pixel16{narrow(rgba[3]), narrow(rgba[0]), narrow(rgba[1]), narrow(rgba[2])};
  } else {
    const auto unit = [](uint16_t v) { return static_cast<float>(v) / 65535.0f; };
    world.pixel_float(x, y) =
        FX_PixelFloat{unit(rgba[3]), unit(rgba[0]), unit(rgba[1]), unit(rgba[2])};
  }
}

// What libpng reported: its error, the warnings before it (which say what
// was wrong with a header it calls invalid) and the cause of a failed write.
struct PngError {
  char message[256];
  char warnings[256];
  int write_errno;
};

// The message of a failed read or write: the cause as the system names it
// when there is one, else libpng's error with its warnings.
std::string error_text(const PngError& error) {
  if (error.write_errno != 0) return std::strerror(error.write_errno);
  std::string text = error.message;
  if (error.warnings[0] != '\0') text += std::string(" (") + error.warnings + ")";
  return text;
}

struct FileCloser {
  explicit FileCloser(std::FILE* file) : file_(file) {}
  ~FileCloser() {
    if (file_ != nullptr) std::fclose(file_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  const size_t used = std::strlen(error->warnings);
  std::snprintf(error->warnings + used, sizeof error->warnings - used, "%s%s",
                used == 0 ? "" : "; ", message);
}

// libpng's own writer reports a short write as "Write Error": this one keeps
// the system's cause.
void write_data(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fwrite(data, 1, length, file) != length) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    error->write_errno = errno != 0 ? errno : EIO;
    png_error(png, "Write Error");
  }
}

void flush_data(png_structp png) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fflush(file) != 0) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    error->write_errno = errno != 0 ? errno : EIO;
    png_error(png, "Write Error");
  }
}

// libpng reports errors by a long jump: nothing here owns anything that
// needs a destructor.
bool write_rows(std::FILE* file, png_uint_32 width, png_uint_32 height, int bit_depth,
                png_bytep* rows, PngError& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, write_data, flush_data);
  png_set_IHDR(png, info, width, height, bit_depth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The channels are the picture's values as shown, not linear light: a
  // reader must not convert 16-bit values as if they were.
  png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The read and info structures, destroyed together.
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ReadStructs() = default;
  ~ReadStructs() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
};

// Reads the header and asks libpng for rows of 16-bit red, green, blue and
// alpha whatever the file holds: palettes and grey expanded, 1-, 2- and
// 4-bit grey scaled to the full range, tRNS made alpha, an opaque alpha
// added, 8-bit samples widened to v * 257, interlaced passes combined. No
// gamma or colour conversion: the samples are taken as stored, whatever
// gAMA, sRGB or iCCP chunk the file carries. Nothing here owns anything
// that needs a destructor: libpng reports errors by a long jump.
bool start_reading(std::FILE* file, ReadStructs& structs, PngError& error, png_uint_32& width,
                   png_uint_32& height, int& passes) {
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    std::snprintf(error.message, sizeof error.message, "not a PNG file");
    return false;
  }
  structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (structs.png != nullptr) structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr) {
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  png_structp png = structs.png;
  png_infop info = structs.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, sizeof signature);
  // Larger sides are refused after the header, with the host's message.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  const png_byte color_type = png_get_color_type(png, info);
  // Expanding to 16 bits also expands a palette to RGB, grey of 1, 2 and 4
  // bits to 8 (scaled to the full range) and tRNS to an alpha channel.
  png_set_expand_16(png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // Opaque alpha for rows that have none after the expansion of tRNS.
  if ((color_type & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 8) {
    std::snprintf(error.message, sizeof error.message, "a layout this reader does not expect");
    return false;
  }
  return true;
}

// Reads the next row (width * 8 bytes); an interlaced pass combines its
// pixels with what `row` holds.
bool read_row(ReadStructs& structs, png_bytep row) {
  if (setjmp(png_jmpbuf(structs.png))) return false;
  png_read_row(structs.png, row, nullptr);
  return true;
}

bool read_end(ReadStructs& structs) {
  if (setjmp(png_jmpbuf(structs.png))) return false;
  png_read_end(structs.png, nullptr);
  return true;
}

// One row of 16-bit big-endian RGBA samples stored into the world's row y.
void store_row(World& world, int y, const uint8_t* in) {
  for (int x = 0; x < world.width(); ++x, in += 8) {
    std::array<uint16_t, 4> rgba;
    for (size_t c = 0; c < 4; ++c) {
      rgba[c] = static_cast<uint16_t>(in[2 * c] << 8 | in[2 * c + 1]);  // big-endian
    }
    store_file_channels(world, x, y, rgba);
  }
}

}  // namespace

World read_png(const std::string& path, Depth depth, int padding_pixels,
               const PngSizeCheck& check_size) {
  const FileCloser file(std::fopen(path.c_str(), "rb"));
  if (!file) throw HostError("cannot read PNG file " + path + ": " + std::strerror(errno));
  ReadStructs png;
  PngError error{};
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int passes = 1;
  if (!start_reading(file.get(), png, error, width, height, passes)) {
    throw HostError("cannot read PNG file " + path + ": " + error_text(error));
  }
  // The header's size is believed only once checked, before any memory is
  // spent on the pixels.
  if (check_size) check_size(width, height);
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) {
    throw HostError("PNG file " + path + " has an unsupported size");
  }
  const auto decode_failed = [&] {
    return HostError("cannot decode PNG file " + path + ": " + error_text(error));
  };
  const size_t row_bytes = static_cast<size_t>(width) * 8;
  if (passes == 1) {
    // Row by row, into a frame made only once the first row has come: a
    // file that ends early costs what it held, not its header's frame.
    std::vector<uint8_t> row(row_bytes);
    if (!read_row(png, row.data())) throw decode_failed();
    World world(static_cast<int>(width), static_cast<int>(height), depth, padding_pixels);
    store_row(world, 0, row.data());
    for (int y = 1; y < world.height(); ++y) {
      if (!read_row(png, row.data())) throw decode_failed();
      store_row(world, y, row.data());
    }
    if (!read_end(png)) throw decode_failed();
    return world;
  }
  // Interlaced passes revisit every row: the rows are kept whole, in memory
  // that is not written (and so not spent) before a pass reaches it.
  std::unique_ptr<uint8_t[]> samples(new uint8_t[row_bytes * height]);
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t y = 0; y < height; ++y) {
      if (!read_row(png, &samples[y * row_bytes])) throw decode_failed();
    }
  }
  if (!read_end(png)) throw decode_failed();
  World world(static_cast<int>(width), static_cast<int>(height), depth, padding_pixels);
  for (int y = 0; y < world.height(); ++y) {
    store_row(world, y, &samples[static_cast<size_t>(y) * row_bytes]);
  }
  return world;
}

void write_png(const World& world, const std::string& path) {
  const int width = world.width();
  const int height = world.height();
  const bool deep = world.depth() != Depth::k8;
  const size_t channel_bytes = deep ? 2 : 1;
  const size_t row_bytes = static_cast<size_t>(width) * 4 * channel_bytes;
  std::vector<uint8_t> pixels(row_bytes * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* out = &pixels[static_cast<size_t>(y) * row_bytes];
    for (int x = 0; x < width; ++x) {
      const std::array<uint16_t, 4> rgba = file_channels(world, x, y);
      for (const uint16_t channel : rgba) {
        if (deep) *out++ = static_cast<uint8_t>(channel >> 8);  // big-endian
        *out++ = static_cast<uint8_t>(channel & 0xFF);
      }
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[y * row_bytes];

  ReplacedFile file(path);
  PngError error{};
  if (!write_rows(file.file(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                  deep ? 16 : 8, rows.data(), error)) {
    throw HostError("cannot write PNG file " + path + ": " + error_text(error));
  }
  file.commit();
}

}  // namespace fxhost
