#include "net/vesk_net_helper.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>

#include "core/utf8.h"
#include "engine/base/log.h"

namespace ardel {

namespace {

// One flag byte, two for op and two for errCode.
constexpr std::size_t kReplyHeaderSize = 5;
// Four bytes of sequence number and two for op.
constexpr std::size_t kRequestHeaderSize = 6;

bool IsSpace(char c) {
    // The white space an integer text may be surrounded by.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Above this the line buffer is let go after use: one huge reply must not
// keep its size for the life of the thread.
constexpr std::size_t kKeptLineCapacity = 64 * 1024;

template <class Int>
void AppendInt(std::string& out, Int value) {
    // format_int holds the digits in a buffer of its own, so no temporary string is made.
    const fmt::format_int digits(value);
    out.append(digits.data(), digits.size());
}

// No byte above 0x7F. Independent ORs with no early exit (replies are mostly
// ASCII): sixty-four bytes a step in vector registers, the rest eight at a time.
bool IsAscii(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
#if defined(__SSE2__)
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    for (; n >= 64; p += 64, n -= 64) {
        a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        b = _mm_or_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        c = _mm_or_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        d = _mm_or_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    }
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) return false;
#endif
    std::uint64_t w = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        w |= x;
    }
    for (; n > 0; ++p, --n) w |= static_cast<unsigned char>(*p);
    return (w & 0x8080808080808080ull) == 0;
}

// Copies `n` bytes to `out` and says whether none is above 0x7F, in one
// pass: the check costs nothing next to the stores. The stores are aligned
// (an unaligned first and last step cover the ends), since a store that
// straddles two cache lines costs twice: the line puts the text at any offset.
bool CopyAsciiBase(const char* __restrict in, std::size_t n, char* __restrict out) {
#if defined(__SSE2__)
    if (n >= 16) {
        auto load = [in](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)); };
        auto store = [out](std::size_t at, __m128i x) { _mm_store_si128(reinterpret_cast<__m128i*>(out + at), x); };
        const __m128i first = load(0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        __m128i a = first, b = _mm_setzero_si128();
        std::size_t i = (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16;
        for (; i + 64 <= n; i += 64) {
            const __m128i x0 = load(i), x1 = load(i + 16), x2 = load(i + 32), x3 = load(i + 48);
            store(i, x0);
            store(i + 16, x1);
            store(i + 32, x2);
            store(i + 48, x3);
            a = _mm_or_si128(a, _mm_or_si128(x0, x1));
            b = _mm_or_si128(b, _mm_or_si128(x2, x3));
        }
        for (; i + 16 <= n; i += 16) {
            const __m128i x = load(i);
            store(i, x);
            a = _mm_or_si128(a, x);
        }
        if (i < n) {
            const __m128i last = load(n - 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), last);
            b = _mm_or_si128(b, last);
        }
        return _mm_movemask_epi8(_mm_or_si128(a, b)) == 0;
    }
#endif
    unsigned char seen = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = in[i];
        seen |= static_cast<unsigned char>(in[i]);
    }
    return (seen & 0x80) == 0;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with 32-byte steps, for processors with AVX2: half the
// instructions, and the line is mostly this copy.
// Lambdas would not take the function's target: the intrinsics are spelled out.
__attribute__((target("avx2"))) bool CopyAsciiAvx2(const char* __restrict in, std::size_t n,
                                                    char* __restrict out) {
    if (n < 32) return CopyAsciiBase(in, n, out);
    using V = __m256i;
    const V first = _mm256_loadu_si256(reinterpret_cast<const V*>(in));
    _mm256_storeu_si256(reinterpret_cast<V*>(out), first);
    V a = first, b = _mm256_setzero_si256();
    std::size_t i = (32 - reinterpret_cast<std::uintptr_t>(out) % 32) % 32;
    for (; i + 64 <= n; i += 64) {
        const V x0 = _mm256_loadu_si256(reinterpret_cast<const V*>(in + i));
        const V x1 = _mm256_loadu_si256(reinterpret_cast<const V*>(in + i + 32));
        _mm256_store_si256(reinterpret_cast<V*>(out + i), x0);
        _mm256_store_si256(reinterpret_cast<V*>(out + i + 32), x1);
        a = _mm256_or_si256(a, x0);
        b = _mm256_or_si256(b, x1);
    }
    for (; i + 32 <= n; i += 32) {
        const V x = _mm256_loadu_si256(reinterpret_cast<const V*>(in + i));
        _mm256_store_si256(reinterpret_cast<V*>(out + i), x);
        a = _mm256_or_si256(a, x);
    }
    if (i < n) {
        const V last = _mm256_loadu_si256(reinterpret_cast<const V*>(in + n - 32));
        _mm256_storeu_si256(reinterpret_cast<V*>(out + n - 32), last);
        b = _mm256_or_si256(b, last);
    }
    return _mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0;
}
#endif

bool CopyAscii(const char* __restrict in, std::size_t n, char* __restrict out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return CopyAsciiAvx2(in, n, out);
#endif
    return CopyAsciiBase(in, n, out);
}

// A number's decimal digits, for putting a line together by hand.
struct Digits {
    fmt::format_int text;
    std::size_t size;
    explicit Digits(std::int64_t v) : text(v), size(text.size()) {}
};

template <std::size_t N>
constexpr std::size_t Length(const char (&)[N]) {
    return N - 1;
}

template <std::size_t N>
char* Put(char* out, const char (&literal)[N]) {
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
}

char* Put(char* out, const Digits& number) {
    std::memcpy(out, number.text.data(), number.size);
    return out + number.size;
}

// Checks that [offset, offset + 4) lies inside a buffer of size bytes.
void CheckWordRange(std::size_t size, std::int32_t offset, const char* what) {
    // The order matters: a negative offset is ruled out before the cast, and one past the end
    // before the subtraction, which would otherwise wrap around. With 10 bytes, offset 6 leaves 4
    // and passes, while 7 leaves 3 and throws.
    if (offset < 0 || static_cast<std::size_t>(offset) > size || size - static_cast<std::size_t>(offset) < 4) {
        throw std::out_of_range(fmt::format("{}: offset {} needs 4 bytes, buffer has {}", what, offset, size));
    }
}

}  // namespace

std::uint32_t VeskNetHelper::ParseSeqId(std::optional<std::string_view> seqId) {
    if (!seqId) {
        throw std::invalid_argument("PackMessage: seqId is absent");
    }
    std::string_view text = *seqId;
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached by empty text, by white space alone and by a sign with nothing after it.
    if (text.empty()) {
        throw std::invalid_argument(fmt::format("PackMessage: seqId \"{}\" is not a decimal number", *seqId));
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') {
            throw std::invalid_argument(fmt::format("PackMessage: seqId \"{}\" is not a decimal number", *seqId));
        }
        // Once past 32 bits the value stops growing, so it cannot wrap back into range however
        // long the text is. The loop still looks at the remaining characters: "4294967296" is out
        // of range, but "4294967296x" is reported as not a number.
        if (!overflow) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            overflow = value > std::numeric_limits<std::uint32_t>::max();
        }
    }
    // A minus sign is refused even for "-0".
    if (negative || overflow) {
        throw std::out_of_range(
            fmt::format("PackMessage: seqId \"{}\" is outside 0..4294967295", *seqId));
    }
    return static_cast<std::uint32_t>(value);
}

std::string VeskNetHelper::PackMessage(std::optional<std::string_view> seqId, std::int32_t op,
                                       std::optional<std::string_view> msg) {
    const std::uint32_t seq = ParseSeqId(seqId);
    if (op < std::numeric_limits<std::int16_t>::min() || op > std::numeric_limits<std::int16_t>::max()) {
        throw std::out_of_range(fmt::format("PackMessage: op {} is outside -32768..32767", op));
    }
    if (!msg) {
        throw std::invalid_argument("PackMessage: msg is absent");
    }
    // A negative op keeps its two's complement bits: -2 becomes 0xFFFE and is sent as FF FE.
    const auto op16 = static_cast<std::uint16_t>(op);
    std::string frame(kRequestHeaderSize + msg->size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(frame.data());
    // Highest byte first: 258 is written as 00 00 01 02.
    out[0] = static_cast<unsigned char>(seq >> 24);
    out[1] = static_cast<unsigned char>(seq >> 16);
    out[2] = static_cast<unsigned char>(seq >> 8);
    out[3] = static_cast<unsigned char>(seq);
    out[4] = static_cast<unsigned char>(op16 >> 8);
    out[5] = static_cast<unsigned char>(op16);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!msg->empty()) {
        std::memcpy(out + kRequestHeaderSize, msg->data(), msg->size());
    }
    return frame;
}

// The first call fills the cache although the method is const, so threads sharing one reply must
// not race on it. Afterwards the text no longer follows changes to proto, and a text given to
// set_errMsg is returned without any decoding.
const std::string& VeskNet_S_Base::errMsg() const {
    if (!m_errMsg) {
        // ASCII reads the same in both decodings: a plain copy.
        if (IsAscii(proto)) {
            m_errMsg.emplace(proto);
        } else {
            m_errMsg = errCode == 0 ? text::DecodeUtf8(proto) : text::DecodeAscii(proto);
        }
    }
    return *m_errMsg;
}

VeskNet_S_Base VeskNetHelper::UnpackMessage(std::optional<std::string_view> data) {
    if (!data) {
        throw std::invalid_argument("UnpackMessage: data is absent");
    }
    if (data->size() < kReplyHeaderSize) {
        throw std::out_of_range(
            fmt::format("UnpackMessage: a reply needs at least 5 bytes, got {}", data->size()));
    }
    const auto* in = reinterpret_cast<const unsigned char*>(data->data());
    auto be16 = [in](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>((in[at] << 8) | in[at + 1])));
    };
    VeskNet_S_Base result;
    result.flag = in[0];
    result.op = be16(1);
    result.errCode = be16(3);
    const std::string_view payload = data->substr(kReplyHeaderSize);
    result.proto.assign(payload);
    if (!engine::Log::InfoEnabled()) return result;
    // The line is put together in one entry per thread and published as it
    // is: no allocation and one copy of the payload text once the buffer has
    // grown. A listener that unpacks again on this thread gets an entry of
    // its own.
    thread_local engine::LogEntry t_entry;
    thread_local bool t_busy = false;
    std::optional<engine::LogEntry> own;  // made only when nested
    engine::LogEntry& entry = t_busy ? own.emplace() : t_entry;
    struct Busy {
        bool& flag;
        bool was;
        ~Busy() { flag = was; }
    } busy{t_busy, t_busy};
    t_busy = true;
    std::string& line = entry.condition;
    // "UnpackMessage flag:{0} op:{1} errCode:{2} errMsg:{3} prpto{4}", put together by hand
    // in the entry's own buffer, which keeps its size between calls (so the resize costs no
    // fill): no allocation and one copy of the payload text. A general formatter costs more
    // than the unpack itself here. ASCII text is its own decoding, so it is quoted straight
    // from the payload without making errMsg.
    const Digits flag(result.flag), op(result.op), errCode(result.errCode),
        size(static_cast<std::int64_t>(result.proto.size()));
    const std::size_t head = Length("UnpackMessage flag:") + flag.size + Length(" op:") + op.size +
                             Length(" errCode:") + errCode.size + Length(" errMsg:");
    const std::size_t tail = Length(" prpto") + size.size;
    line.resize(head + payload.size() + tail);
    char* out = line.data();
    out = Put(out, "UnpackMessage flag:");
    out = Put(out, flag);
    out = Put(out, " op:");
    out = Put(out, op);
    out = Put(out, " errCode:");
    out = Put(out, errCode);
    out = Put(out, " errMsg:");
    if (CopyAscii(payload.data(), payload.size(), out)) {
        out += payload.size();
    } else {
        line.resize(head);
        line.append(result.errMsg());
        line.resize(line.size() + tail);
        out = line.data() + line.size() - tail;
    }
    out = Put(out, " prpto");
    Put(out, size);
    engine::Log::Write(entry);
    if (line.capacity() > kKeptLineCapacity) std::string().swap(line);
    return result;
}

std::int32_t VeskNetHelper::bytesToint(std::string_view inBytes, std::int32_t inOff) {
    CheckWordRange(inBytes.size(), inOff, "bytesToint");
    const auto* in = reinterpret_cast<const unsigned char*>(inBytes.data()) + inOff;
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // run into the sign bit of an int. The bytes 01 02 00 00 read as 513.
    const std::uint32_t v = static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
                            (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
    return static_cast<std::int32_t>(v);
}

// The buffer is not grown: it must already hold the 4 bytes at outOff, or the range check throws
// and nothing is written.
void VeskNetHelper::intTobytes(std::int32_t num, std::string& outBytes, std::int32_t outOff) {
    CheckWordRange(outBytes.size(), outOff, "intTobytes");
    const auto v = static_cast<std::uint32_t>(num);
    auto* out = reinterpret_cast<unsigned char*>(outBytes.data()) + outOff;
    out[3] = static_cast<unsigned char>(v >> 24);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[0] = static_cast<unsigned char>(v);
}

}  // namespace ardel
