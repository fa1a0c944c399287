// Writes the fuzz targets' seed corpora with the project's own encoders and
// tools, from the demo content, so nothing the build can make is committed.
//   fuzz_seed_maker SOURCE_DIR OUT_DIR SCHEMA_FILE [OGGENC]
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "bridge/modules.h"
#include "content/bundle_builder.h"
#include "core/common_utils.h"
#include "content/encrypt.h"
#include "content/zip_utility.h"
#include "engine/assets/image_codec.h"
#include "engine/base/log.h"
#include "net/net_helper.h"
#include "net/vesk_net_helper.h"
#include "tests/support/gif_writer.h"

namespace fs = std::filesystem;
using namespace ardel;

namespace {

// Root of the seed tree. main sets it from OUT_DIR before the first call to Seed, which builds
// each output path from it.
fs::path g_out;

// Throws when the file cannot be opened. main does not catch this, so a missing demo file stops
// the whole run instead of quietly leaving a target without its seed. An empty file is no error
// and gives an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One seed; `selector` (when >= 0) is the byte that picks the target's variant.
void Seed(const std::string& target, const std::string& name, std::string_view bytes, int selector = -1) {
    // Only the target's own folder is created here, so a name must not contain a slash. Writing
    // the same target and name twice keeps the last one, as the stream truncates.
    fs::create_directories(g_out / target);
    std::ofstream out(g_out / target / name, std::ios::binary | std::ios::trunc);
    // The selector goes ahead of the payload: selector 1 with "abc" writes 01 61 62 63. Zero is a
    // real selector and still costs a byte; only a negative value leaves it out, for targets that
    // take their input whole.
    if (selector >= 0) out.put(static_cast<char>(selector));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Str(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

// Builds a complete PCM WAV file in memory: a 440 Hz sine with samples interleaved by channel.
// Each channel is shifted by c radians, so left and right differ. Any bit depth other than 8 is
// written as 16-bit samples, so bits should be 8 or 16 for the header to match.
std::string Wav(int channels, int rate, int bits, int frames) {
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            double s = std::sin(2 * M_PI * 440.0 * i / rate + c);
            if (bits == 8) {
                // 8-bit WAV samples are unsigned around 128, here from 28 to 228. The step through
                // int matters: 228 does not fit a signed char, and converting such a double
                // straight to char would be undefined.
                pcm += static_cast<char>(static_cast<int>(128 + 100 * s));
            } else {
                // 16-bit samples are signed and stored low byte first; the peak of 20000 stays
                // inside the int16 range.
                auto v = static_cast<std::int16_t>(20000 * s);
                pcm += static_cast<char>(v & 0xFF);
                pcm += static_cast<char>((v >> 8) & 0xFF);
            }
        }
    }
    // Little-endian fields, as RIFF requires whatever the host's byte order. The braces build the
    // string from a list of chars, so zero bytes are kept: u32(16) gives 10 00 00 00.
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Bytes for one sample of every channel: 2 channels at 16 bits give 4, and at 8000 Hz a byte
    // rate of 32000.
    const int block = channels * bits / 8;
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36. The stereo seed has 800 * 4 = 3200 bytes of samples, so the field
    // holds 3236 and the file is 3244 bytes long.
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + pcm.size())) + "WAVE" + "fmt " + u32(16) + u16(1) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * block)) + u16(static_cast<std::uint16_t>(block)) +
           u16(static_cast<std::uint16_t>(bits)) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

// Makes a new random key pair on each call and returns only the public half as PEM, so these seeds
// differ from run to run.
std::string PemKey(int bits) {
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // data points into the BIO's own buffer and is not zero-terminated, so the text is copied by
    // length before BIO_free releases it.
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUT_DIR SCHEMA_FILE [OGGENC]\n", argv[0]);
        return 2;
    }
    engine::Log::SetSink([](const engine::LogEntry&) {});
    const fs::path src = argv[1];
    g_out = argv[2];
    const fs::path schema = argv[3];
    const std::string oggenc = argc > 4 ? argv[4] : "";
    const fs::path demo = src / "examples/demo";
    // Working folder for bundles, archives and audio. It sits inside the output folder, so it has
    // to be gone at the end or it would look like one more target's corpus.
    const fs::path scratch = g_out / ".scratch";
    // Wipes everything already in OUT_DIR, so seeds from an earlier run do not linger. SCHEMA_FILE
    // is read much later and therefore must not lie in that folder, and scratch can only be
    // created after this.
    fs::remove_all(g_out);
    fs::create_directories(scratch);

    // Scripts: plain and in the container.
    Encrypt::SetKey("fuzz-key");
    for (const auto& e : fs::directory_iterator(demo / "scripts/demo")) {
        std::string text = Read(e.path());
        // Sealed under the same key that the script_container and script_loader targets set at
        // start-up; the two must stay equal for these seeds to get past decryption there.
        std::string sealed = Str(Encrypt::EnOneLua(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
        const std::string name = e.path().stem().string();
        // No selector here: script_container passes its whole input to the decryption, while
        // script_loader first takes off a byte whose bit 0 says whether a container follows.
        Seed("script_container", name, sealed);
        Seed("script_loader", name + ".plain", text, 0);
        Seed("script_loader", name + ".sealed", sealed, 1);
    }

    // Compiled chunks, as a forged container would carry them.
    {
        lua::LuaEnv env;
        for (const auto& e : fs::directory_iterator(demo / "scripts/demo")) {
            lua_State* L = env.state();
            const std::string text = Read(e.path());
            lua_pushlstring(L, text.data(), text.size());
            lua_setglobal(L, "TEXT");
            // loadstring compiles the script without running it. The assert turns a syntax error
            // into a Lua error with its message, instead of handing nil to string.dump.
            auto dumped = env.Run<std::string>("return string.dump(assert(loadstring(TEXT)))", "dump");
            std::string sealed = Str(Encrypt::EnOneLua(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(dumped.data()), dumped.size())));
            Seed("script_loader", e.path().stem().string() + ".bytecode", dumped, 0);
            Seed("script_loader", e.path().stem().string() + ".bytecode.sealed", sealed, 1);
        }
    }

    // Frames.
    Seed("framing", "request", VeskNetHelper::PackMessage("7", 100, "hello"), 0);
    // The length is given because the bytes contain zeros; without it the string would end after
    // \x01. Five header bytes and the seven of "payload" make 12.
    Seed("framing", "reply", std::string("\x01\x00\x64\x00\x00payload", 12), 0);
    // The literal is split before "denied" because a hex escape takes in every hex digit after it,
    // and d and e are hex digits. 5 + 6 bytes make 11.
    Seed("framing", "error", std::string("\x01\x00\x64\xff\xfe" "denied", 11), 0);
    Seed("framing", "checked", NetHelper::PackMessageAt("payload", 42, 1700000000000), 1);

    // Bundles and the manifest, built from the demo's bundle sources.
    auto built = bundle_tool::Build(demo / "BundleSource", scratch / "bundles", std::string("vesk"));
    for (const auto& b : built) {
        std::string name = b.name;
        // Bundle names can be paths, and Seed does not create folders below the target's, so
        // "ui/welcome" becomes "ui_welcome".
        for (char& c : name) c = c == '/' ? '_' : c;
        Seed("bundle", name, Read(b.file));
    }
    // Exists only once the Build call above has run. The same bytes serve two targets: whole for
    // "bundle", and behind selector 0 for "manifest", where 1 marks the JSON form.
    const fs::path res = scratch / "bundles/vesk/res/res";
    Seed("bundle", "manifest", Read(res));
    Seed("manifest", "bundle", Read(res), 0);
    Seed("manifest", "json", R"({"bundles":[{"name":"common","dependencies":[]},{"name":"ui/welcome","dependencies":["common"]}]})", 1);

    // Archives, with and without a password.
    std::vector<std::string> files{(demo / "BundleSource/common").string(), (demo / "app.json").string()};
    // The password has to be the one zip_fuzz tries when bit 0 is set, and the selector has to set
    // that bit, or the protected archive could not be unpacked there.
    for (const auto& [name, password, selector] :
         {std::tuple{"plain", "", 0}, std::tuple{"password", "secret", 1}}) {
        const fs::path zip = scratch / (std::string(name) + ".zip");
        ZipUtility::Zip(&files, zip.string(), password, nullptr);
        Seed("zip", name, Read(zip), selector);
    }

    // Scene, template and asset JSON.
    Seed("input_script", "demo_click", Read(demo / "input/click.json"));
    Seed("input_script", "typing", R"([{"frame":1,"steps":[0.02,0.03]},{"frame":2,"text":"ad\u00e9"},)"
                                   R"({"frame":3,"key":"down","code":"LeftShift"},{"frame":3,"key":"press","code":"Home"},)"
                                   R"({"frame":4,"compose":"x","cursor":1},{"frame":5,"clipboard":"p"},)"
                                   R"({"frame":5,"key":"down","code":"LeftControl"},{"frame":5,"key":"press","code":"V"}])");
    // For this target the selector names the kind of JSON: 0 scene, 1 template, 2 sprite, 3 atlas,
    // 4 material, 5 clip, 6 controller, 7 manifest. A seed under the wrong number would reach
    // another kind's parser.
    Seed("scene_json", "main_scene", Read(demo / "Scenes/Main.json"), 0);
    Seed("scene_json", "welcome_template", Read(demo / "BundleSource/ui/welcome/WelcomePanel.template.json"), 1);
    Seed("scene_json", "key_template", Read(demo / "Resources/Config/hi.template.json"), 1);
    Seed("scene_json", "sprite", Read(demo / "BundleSource/common/LogoSprite.sprite.json"), 2);
    Seed("scene_json", "atlas", R"({"tag":"cards","sprites":["LogoSprite"]})", 3);
    Seed("scene_json", "material", R"({"shader":"UI/Default","color":[1,0.5,0.25,1]})", 4);
    Seed("scene_json", "clip",
         R"({"length":1.0,"loop":true,"curves":[{"path":"","property":"position.x","keys":[[0,0],[1,10]]}]})", 5);
    Seed("scene_json", "controller", R"({"states":[{"name":"idle","clip":"Idle"}],"default":"idle"})", 6);
    // Bundle b leaves out its dependencies key, unlike the JSON manifest seeded above, which
    // writes an empty list.
    Seed("scene_json", "manifest", R"({"bundles":[{"name":"a","dependencies":["b"]},{"name":"b"}]})", 7);

    // Images.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{32, 16}}) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        // A repeatable pattern that wraps at 256, with every fourth byte shifted by 200. The first
        // pixel is 0, 37, 74 and 111 + 200 = 311, which wraps to 55.
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37 + (i % 4 == 3 ? 200 : 0));
        const std::string tag = std::to_string(w) + "x" + std::to_string(h);
        Seed("image", tag + ".png", engine::codec::EncodePNG(w, h, px.data()));
        Seed("image", tag + ".jpg", engine::codec::EncodeJPG(w, h, px.data(), 75));
    }
    Seed("image", "logo.png", Read(demo / "BundleSource/common/logo.png"));

    // GIFs: disposals, transparency, a local palette, interlacing, the loop block.
    {
        testsupport::GifDesc g;
        g.width = 6;
        g.height = 4;
        g.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        g.loop = 0;
        for (int i = 0; i < 4; ++i) {
            testsupport::GifFrameDesc f;
            // The 5x3 frames start at (0,0), (1,0), (0,1) and (1,1), so the last one ends exactly
            // at the 6x4 canvas's right and bottom edges.
            f.left = i % 2, f.top = i / 2, f.width = 5, f.height = 3;
            // One index per pixel, 5 * 3 = 15, so this count must follow the frame size. The
            // modulo keeps each index within the four colours of both the global and the local
            // palette.
            for (int k = 0; k < 15; ++k) f.indices.push_back(static_cast<std::uint8_t>((k + i) % 4));
            // Each frame takes a different disposal, 0 to 3, and a delay of 0, 3, 6 or 9. Only
            // frame 1 is interlaced, and only frame 2 has a transparent index; -1 stands for none.
            f.disposal = i, f.transparent = i == 2 ? 3 : -1, f.interlace = i == 1, f.delay = i * 3;
            if (i == 3) f.localPalette = {{9, 9, 9}, {90, 90, 90}, {190, 0, 190}, {0, 0, 0}};
            g.frames.push_back(f);
        }
        Seed("gif", "animated.gif", testsupport::WriteGif(g));
    }
    // Optional, so it is checked first: Read would throw on a missing file and end the run.
    if (fs::is_regular_file(demo / "gif/spinner.gif")) Seed("gif", "spinner.gif", Read(demo / "gif/spinner.gif"));

    // Audio: WAV from here, OGG through the Vorbis encoder when there is one.
    const std::string wav = Wav(2, 8000, 16, 800);
    Seed("audio", "stereo16.wav", wav);
    Seed("audio", "mono8.wav", Wav(1, 8000, 8, 400));
    if (!oggenc.empty()) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the encoder opens it.
        std::ofstream(scratch / "tone.wav", std::ios::binary) << wav;
        const std::string cmd = "'" + oggenc + "' -Q -q 0 -o '" + (scratch / "tone.ogg").string() + "' '" +
                                (scratch / "tone.wav").string() + "'";
        // A failing encoder only costs this one seed; the rest are still written.
        if (std::system(cmd.c_str()) == 0) Seed("audio", "tone.ogg", Read(scratch / "tone.ogg"));
    }

    // The mixer: decoded clips, and raw floats with a NaN, infinities and loud samples.
    Seed("audio_mix", "stereo16.wav", wav, 0);
    Seed("audio_mix", "mono8.wav", Wav(1, 8000, 8, 400), 2);
    {
        // 1e38 is still finite as a float, but four of them added together overflow to infinity.
        const float raw[] = {0.5f, -0.5f, NAN, INFINITY, -INFINITY, 3.0f, -3.0f, 1e38f};
        // The floats are written in the host's byte order. The view into raw is enough because
        // Seed writes the bytes before it returns.
        Seed("audio_mix", "floats", std::string_view(reinterpret_cast<const char*>(raw), sizeof raw), 1);
    }

    // Input scripts: each kind of event, by frame and by time.
    Seed("input_script", "events.json", R"([{"frame": 2, "pointer": "down", "x": 20, "y": 30, "button": 0},
        {"frame": 3, "pointer": "move", "x": 40, "y": 30}, {"frame": 4, "pointer": "up"},
        {"time": 0.1, "key": "down", "code": "Space"}, {"time": 0.12, "key": "up", "code": "Space"},
        {"frame": 6, "wheel": [0, -1]}, {"frame": 7, "acceleration": [0, 0, -1]},
        {"frame": 8, "touch": "began", "id": 0, "x": 10, "y": 10}, {"frame": 9, "touch": "ended", "id": 0, "x": 10, "y": 10}])");

    // The serializer: a table of each kind of value (serializer_fuzz.cpp reads the bytes as a program).
    Seed("serializer", "tree",
         std::string("\x05\x06\x01\x02\x05" "a]]b=" "\x05\x04" "\x02\x03" "]=]" "\x00\x00\x00\x00\x00\x00\xf8\x7f", 25));

    // Scene trees from Lua: roots, children, a chain, reparenting, a frame, destruction.
    Seed("scene_lua", "ops",
         std::string("\x00\x00\x01\x00\x01\x01\xfc\x00\x03\x02\x05\x01\xff\x08\x03\x06\x01\x07\x00\x09\x02", 21));

    // Fonts: the installed DejaVu faces, when there (fonts-dejavu-core).
    for (const char* face : {"DejaVuSansMono.ttf", "DejaVuSans.ttf"}) {
        const fs::path file = fs::path("/usr/share/fonts/truetype/dejavu") / face;
        if (fs::is_regular_file(file)) Seed("font", face, Read(file), 16);
    }

    // Keys, Base64 and URLs.
    Seed("crypto_text", "rsa1024.pem", PemKey(1024), 0);
    Seed("crypto_text", "rsa2048.pem", PemKey(2048), 0);
    Seed("crypto_text", "base64", Common::URLBase64Encode("any bytes \x01\xff"), 1);
    Seed("crypto_text", "key_template", Read(demo / "Resources/Config/hi.template.json"), 4);
    // 32 bytes are two whole AES blocks, so the decoded length is right for a block cipher
    // although the content was never encrypted.
    Seed("crypto_text", "aes", Common::URLBase64Encode(std::string(32, 'x')), 2);
    Seed("crypto_text", "url", "https://user:pw@Example.com:8443/a/b c?x=1&y=%20#top", 3);

    // "pb": the schema and messages encoded from tables.
    const std::string schemaBytes = Read(schema);
    // Selector bit 0 set sends these bytes to pb.load, so mutation starts from a real descriptor
    // set.
    Seed("pb_decode", "schema", schemaBytes, 1);
    {
        lua::LuaEnv env;
        // Registered before the script runs, so that its require 'pb' finds the module.
        env.AddBuiltin("pb", &lua::OpenPb);
        lua_State* L = env.state();
        lua_pushlstring(L, schemaBytes.data(), schemaBytes.size());
        lua_setglobal(L, "SCHEMA");
        // pb.load comes first because encode looks up fuzz.Root by name among the loaded types.
        // The C++ raw literal leaves "\0\1\2" for Lua to read, so that field holds the bytes 0, 1
        // and 2.
        auto encoded = env.Run<std::string>(R"(
            local pb = require 'pb'
            pb.load(SCHEMA)
            return pb.encode("fuzz.Root", {
                i32 = -5, i64 = 1234567890123, u32 = 7, u64 = 9, s32 = -3, s64 = -9, f32 = 1, f64 = 2,
                sf32 = -1, sf64 = -2, fl = 1.5, db = -2.25, flag = true, text = "héllo", raw = "\0\1\2",
                colour = 2, leaf = {name = "l", blob = "b"}, child = {i32 = 1, child = {text = "deep"}},
                ints = {1, 2, 3}, texts = {"a", "b"}, leaves = {{name = "x"}}, colours = {1, 0},
                counts = {a = 1, b = 2}, byId = {[3] = {name = "three"}}, word = "w"})
        )", "seed");
        Seed("pb_decode", "root", encoded, 0);
    }

    // HTTP response headers.
    Seed("http_cache", "fresh", "HTTP/1.1 200 OK\r\nCache-Control: public, max-age=60\r\nETag: \"a\"\r\n\r\n");
    // An interim 100 response comes before the real one, so the text has two header blocks and the
    // caching headers are only in the second.
    Seed("http_cache", "revalidate",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nCache-Control: no-cache\r\nLast-Modified: Mon, 01 Jan 2024 "
         "00:00:00 GMT\r\nVary: Accept-Encoding\r\n\r\n");

    // WebSocket URLs.
    Seed("websocket_url", "plain", "ws://example.com/chat?room=1");
    // The bracketed IPv6 host has colons of its own, which must not be mistaken for the one before
    // the port.
    Seed("websocket_url", "secure", "wss://user@[::1]:8443/");

    // Has to stay last, after every Read from scratch. If an exception ends the run earlier, the
    // folder remains until the next run wipes the output.
    fs::remove_all(scratch);
    return 0;
}
