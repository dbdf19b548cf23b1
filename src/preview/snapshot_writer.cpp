/*
 * Turns a packed RGB picture (three bytes per pixel, rows stored top to bottom) into a BMP, JPG,
 * PNG or GIF file, and picks the file names that snapshots are saved under. write_picture checks
 * that the buffer covers width × height × 3 bytes and then dispatches to one writer. BMP is built
 * in memory and written in one go. JPG and PNG go through Qt's image writer. GIF is reduced to a
 * palette with libimagequant and written with giflib. Every writer returns an empty string on
 * success and an error message otherwise, and the setting and extension helpers map the four
 * picture types to and from their texts.
 */
#include "preview/snapshot_writer.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <unistd.h>

namespace velmora::preview {
namespace {

// Appends the low `bytes` bytes of value, least significant first: value 0x0102 with 2 bytes
// appends 0x02 and then 0x01.
void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

std::string write_bmp(const RgbImage& image, const std::string& path) {
    // Each BMP row is padded to a multiple of four bytes. A width of 5 needs 15 bytes; adding 3
    // and clearing the two low bits rounds that up to 16.
    const uint32_t line_bytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t pixel_bytes = line_bytes * static_cast<uint32_t>(image.height);
    std::string file;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header written below, so
    // pixel data starts at offset 54.
    file.reserve(54 + pixel_bytes);
    file += "BM";
    put_le(file, 54 + pixel_bytes, 4);
    put_le(file, 0, 4);
    put_le(file, 54, 4);
    put_le(file, 40, 4);  // BITMAPINFOHEADER
    put_le(file, static_cast<uint32_t>(image.width), 4);
    put_le(file, static_cast<uint32_t>(image.height), 4);  // positive: bottom line first
    put_le(file, 1, 2);
    put_le(file, 24, 2);
    put_le(file, 0, 4);  // BI_RGB, no compression
    put_le(file, pixel_bytes, 4);
    put_le(file, 2835, 4);  // 72 dpi
    put_le(file, 2835, 4);
    put_le(file, 0, 4);
    put_le(file, 0, 4);
    // Rows are written from the last to the first, because the positive height in the header means
    // bottom-up storage.
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* line = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
        for (int x = 0; x < image.width; ++x) {
            file.push_back(static_cast<char>(line[x * 3 + 2]));  // BMP stores blue, green, red
            file.push_back(static_cast<char>(line[x * 3 + 1]));
            file.push_back(static_cast<char>(line[x * 3 + 0]));
        }
        // Pads the row with zero bytes up to line_bytes; for a width of 5 that is one byte.
        file.append(line_bytes - static_cast<uint32_t>(image.width) * 3, '\0');
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    // The stream state after close reflects the open, the write and the close together, so this
    // one check decides between an empty result and the error message.
    return out ? std::string() : "无法写入文件：" + path;
}

std::string write_with_qt(const RgbImage& image, const char* format, int quality,
                          const std::string& path) {
    // Wraps the pixels without copying them, with a stride of exactly width × 3 because the rows
    // are packed. The view is only valid while image lives.
    const QImage view(image.rgb.data(), image.width, image.height, image.width * 3,
                      QImage::Format_RGB888);
    QImageWriter writer(QString::fromStdString(path), format);
    // A negative quality leaves the writer's default in place. PNG passes −1; JPG passes 90.
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(view)) {
        return "无法写入文件：" + path + "（" + writer.errorString().toStdString() + "）";
    }
    return {};
}

// These deleters let unique_ptr destroy each libimagequant object on every return path, including
// the early error returns below.
struct LiqAttrDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

std::string write_gif(const RgbImage& image, const std::string& path) {
    // libimagequant wants RGBA; every pixel is opaque.
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    // Copies each pixel's three colour bytes and sets its alpha byte to 255.
    std::vector<uint8_t> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(&rgba[i * 4], &image.rgb[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
    // At most 256 colours, because each pixel becomes a single 8-bit palette index in the GIF.
    liq_set_max_colors(attr.get(), 256);
    liq_set_speed(attr.get(), 4);
    std::unique_ptr<liq_image, LiqImageDeleter> liq_img(
        liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
    // The result is placed in a unique_ptr only after quantize succeeds, so a failed quantize
    // leaves nothing to free.
    liq_result* raw_result = nullptr;
    if (!liq_img || liq_image_quantize(liq_img.get(), attr.get(), &raw_result) != LIQ_OK) {
        return "无法生成GIF调色板：" + path;
    }
    std::unique_ptr<liq_result, LiqResultDeleter> result(raw_result);
    liq_set_dithering_level(result.get(), 1.0f);
    std::vector<uint8_t> indices(pixels);
    // Maps every pixel to a palette index with full dithering, one byte per pixel, in the same row
    // order as the source.
    liq_write_remapped_image(result.get(), liq_img.get(), indices.data(), indices.size());
    const liq_palette* palette = liq_get_palette(result.get());

    // A GIF colour map has a power-of-two size.
    int map_size = 2;
    // Rounds the map size up to a power of two, starting from 2. For example, 200 colours give
    // 256, 3 give 4, and a single colour still gives 2. Entries past palette->count stay black.
    while (map_size < static_cast<int>(palette->count)) {
        map_size *= 2;
    }
    std::vector<GifColorType> colors(static_cast<size_t>(map_size), GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count; ++i) {
        colors[i] =
            GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
    }

    int error = 0;
    // Opened here rather than by giflib, which creates files readable by their owner only: a GIF
    // gets the mode the other pictures get (0666 less the umask).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return "无法写入文件：" + path + "（" + std::strerror(errno) + "）";
    }
    // If giflib cannot take over the descriptor, fd is closed here before returning.
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (!gif) {
        ::close(fd);
        return "无法写入文件：" + path + "（" + GifErrorString(error) + "）";
    }
    ColorMapObject* map = GifMakeMapObject(map_size, colors.data());
    // The screen descriptor uses 8 bits of colour resolution, background index 0 and the global
    // map. The single image covers the whole screen, is not interlaced and has no local map.
    bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    // Writes one row of indices per call and stops at the first row that fails.
    for (int y = 0; ok && y < image.height; ++y) {
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * image.width, image.width) ==
             GIF_OK;
    }
    // The error code is saved before EGifCloseFile releases gif. A failure while writing is
    // reported in preference to a failure on close.
    const int put_error = gif->Error;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        ok = false;
    }
    if (!ok) {
        std::error_code ignored;
        // A failed write removes the partial file; any error from the removal is ignored.
        std::filesystem::remove(path, ignored);
        return "无法写入文件：" + path + "（" + GifErrorString(put_error ? put_error : error) +
               "）";
    }
    return {};
}

}  // namespace

// Matching is exact and case-sensitive, so "bmp" gives nullopt.
std::optional<PictureType> picture_type_from_setting(std::string_view value) {
    if (value == "BMP")
        return PictureType::BMP;
    if (value == "JPG")
        return PictureType::JPG;
    if (value == "GIF")
        return PictureType::GIF;
    if (value == "PNG")
        return PictureType::PNG;
    return std::nullopt;
}

std::string_view picture_type_setting(PictureType type) {
    switch (type) {
        case PictureType::BMP:
            return "BMP";
        case PictureType::JPG:
            return "JPG";
        case PictureType::GIF:
            return "GIF";
        case PictureType::PNG:
            return "PNG";
    }
    // Reached only for a value outside the four enumerators.
    return "BMP";
}

std::string_view picture_extension(PictureType type) {
    switch (type) {
        case PictureType::BMP:
            return ".bmp";
        case PictureType::JPG:
            return ".jpg";
        case PictureType::GIF:
            return ".gif";
        case PictureType::PNG:
            return ".png";
    }
    return ".bmp";
}

// Tries base_1, base_2 and so on inside folder, and returns the first candidate that exists
// rejects. With folder /a, base clip and extension .png, that is /a/clip_1.png when it is free.
// The loop only ends once a free name turns up.
std::string next_snapshot_path(const std::string& folder, const std::string& base,
                               std::string_view extension,
                               const std::function<bool(const std::string&)>& exists) {
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    for (int n = 1;; ++n) {
        std::string candidate =
            folder + separator + base + "_" + std::to_string(n) + std::string(extension);
        if (!exists(candidate)) {
            return candidate;
        }
    }
}

// Keeps the file name without its last extension: /x/clip.v1.mp4 gives clip.v1. A name with no
// dot, or whose last dot is its first character such as .hidden, stays whole.
std::string snapshot_base_name(const std::string& input_path) {
    const std::string name = std::filesystem::path(input_path).filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string write_picture(const RgbImage& image, PictureType type, const std::string& path) {
    // Rejects non-positive sizes and any buffer shorter than width × height × 3 bytes, so each
    // writer can read the full packed image.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() < static_cast<size_t>(image.width) * image.height * 3) {
        return "没有可保存的画面";
    }
    switch (type) {
        case PictureType::BMP:
            return write_bmp(image, path);
        case PictureType::JPG:
            return write_with_qt(image, "jpeg", 90, path);
        case PictureType::PNG:
            return write_with_qt(image, "png", -1, path);
        case PictureType::GIF:
            return write_gif(image, path);
    }
    // Reached only for a value outside the four enumerators.
    return "未知的图片类型";
}

}  // namespace velmora::preview
