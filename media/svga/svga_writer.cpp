#include "media/svga/svga_writer.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <libdeflate.h>

#include <algorithm>

#include "core/utf8.h"
#include "engine/base/blob.h"
#include <memory>
#include <optional>
#include <vector>

namespace ardel {

namespace {

// Collects the text parser's complaints with their place, instead of the
// runtime's log.
class ErrorCollector final : public google::protobuf::io::ErrorCollector {
public:
    explicit ErrorCollector(std::string source) : m_source(std::move(source)) {}
    void AddError(int line, google::protobuf::io::ColumnNumber column, const std::string& message) override {
        if (m_first.empty()) {
            m_first = m_source + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
        }
    }
    void AddWarning(int, google::protobuf::io::ColumnNumber, const std::string&) override {}
    const std::string& first() const { return m_first; }

private:
    std::string m_source;
    std::string m_first;
};

std::string ReadAll(const std::filesystem::path& file) {
    auto bytes = engine::ReadFileBytes(file);
    if (!bytes) throw SvgaError("cannot read '" + file.string() + "'");
    return std::move(*bytes);
}

// Where the text stops being UTF-8 (a movie's texts must be: the reader
// refuses the movie otherwise), as "line L", or nothing.
std::optional<std::string> NotUtf8(std::string_view text) {
    const std::string repaired = text::DecodeUtf8(text);
    if (repaired == text) return std::nullopt;
    std::size_t at = 0;
    while (at < text.size() && at < repaired.size() && text[at] == repaired[at]) ++at;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    return "line " + std::to_string(line);
}

}  // namespace

std::string SvgaWriter::Encode(const Svga::MovieEntity& movie) {
    // Deterministic: map entries (the images) in key order, so a build of
    // unchanged text writes the same bytes and leaves the file alone.
    std::string raw;
    {
        google::protobuf::io::StringOutputStream stream(&raw);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        if (!movie.SerializeToCodedStream(&coded)) throw SvgaError("the movie does not serialize");
    }
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(9), &libdeflate_free_compressor);
    if (!compressor) throw SvgaError("out of memory for the compressor");
    std::string out(libdeflate_zlib_compress_bound(compressor.get(), raw.size()), '\0');
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), out.data(), out.size());
    if (size == 0) throw SvgaError("the movie does not compress");
    out.resize(size);
    return out;
}

Svga::MovieEntity SvgaWriter::ParseText(std::string_view text, const std::string& source,
                                        const std::filesystem::path& images) {
    if (auto where = NotUtf8(text)) throw SvgaError(source + ": not UTF-8 text (" + *where + ")");
    Svga::MovieEntity movie;
    google::protobuf::TextFormat::Parser parser;
    ErrorCollector errors(source);
    parser.RecordErrorsTo(&errors);
    if (!parser.ParseFromString(std::string(text), &movie)) {
        throw SvgaError(errors.first().empty() ? source + ": not a movie in text format" : errors.first());
    }
    std::error_code ec;
    if (!images.empty() && std::filesystem::is_directory(images, ec)) {
        // Sorted, so two files of one key give the same movie on every machine.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(images, ec)) {
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        auto& map = *movie.mutable_images();
        for (const auto& file : files) {
            const std::string ext = file.extension().string();
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") continue;
            const std::string key = file.stem().string();
            if (map.contains(key)) continue;
            map[key] = ReadAll(file);
        }
    }
    // What the player would refuse when it plays the movie is refused here,
    // while the text's author is looking.
    for (int i = 0; i < movie.sprites_size(); ++i) {
        const std::string& key = movie.sprites(i).imagekey();
        if (!movie.images().contains(key)) {
            throw SvgaError(source + ": sprite " + std::to_string(i) + " names image '" + key +
                            "', which is neither in the text nor a file " + key + ".png or " + key + ".jpg in " +
                            (images.empty() ? std::string("the images folder") : images.string()));
        }
    }
    // An escape such as "\377" makes a text field that is not UTF-8 either.
    std::string bytes;
    Svga::MovieEntity back;
    if (!movie.SerializeToString(&bytes) || !back.ParseFromString(bytes)) {
        throw SvgaError(source + ": a text field of the movie is not UTF-8 (an escape such as \\377, say)");
    }
    return movie;
}

}  // namespace ardel
