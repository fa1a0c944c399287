// Script bindings of ZipUtility and its script callback classes. The ...ByLua
// operations exist for scripts only: Zip and UnzipFile, limited to the
// function-field callbacks.
//   local cb = CS.ZipUtility.UnzipLuaCallback()
//   cb.OnPostUnzipCB = function(entry) print(entry.name, entry.size) end
//   CS.ZipUtility.UnzipFileByLua(path, outDir, "", cb)
// Lua strings are both paths and byte buffers, so the in-memory form has a
// name of its own: UnzipBytesByLua(bytes, outDir, password, cb).
// Failures reach scripts in the forms the C++ operations give them: false
// (with OnFinished(false) where they tell it), or a Lua error for what they
// raise (the reader's errors from bytes, an output that cannot be created),
// which the binder makes of the exception.
#include "bridge/binding.h"
#include "bridge/callback.h"
#include "content/zip_utility.h"

namespace ardel {

namespace {
struct ZipStatics {};
using ZipCB = ZipUtility::ZipLuaCallback;
using UnzipCB = ZipUtility::UnzipLuaCallback;

std::vector<std::uint8_t> BytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Once a script reset has let go of the function, the question is answered
// as for an absent callback: the entry is taken.
ZipUtility::EntryFilter PreEntry(lua::LuaFunction f) {
    return lua::ToFunction<bool, const ArchiveEntry&>(std::move(f), true);
}
}  // namespace

void RegisterZipBindings() {
    lua::Class<ArchiveEntry>("ZipEntry")
        .Property("name", [](const ArchiveEntry& e) { return e.name; })
        .Property("size", [](const ArchiveEntry& e) { return static_cast<double>(e.size); });

    lua::Class<ZipStatics>("ZipUtility")
        .Static("ZipByLua",
                [](std::optional<std::vector<std::string>> paths, const std::string& out, std::optional<std::string> password,
                   std::shared_ptr<ZipCB> cb) {
                    return ZipUtility::Zip(paths ? &*paths : nullptr, out, password.value_or(""), cb.get());
                })
        .Params("_fileOrDirectoryArray, _outputPathName, _password, _zipCallback")
        .Static("UnzipFileByLua",
                [](const std::string& file, const std::string& out, std::optional<std::string> password,
                   std::shared_ptr<UnzipCB> cb) {
                    return ZipUtility::UnzipFile(file, out, password.value_or(""), cb.get());
                })
        .Params("_filePathName, _outputPath, _password, _unzipCallback")
        .Static("UnzipBytesByLua",
                [](std::optional<std::string> bytes, const std::string& out, std::optional<std::string> password,
                   std::shared_ptr<UnzipCB> cb) {
                    std::optional<std::vector<std::uint8_t>> buffer;
                    if (bytes) buffer = BytesOf(*bytes);
                    return ZipUtility::UnzipFile(buffer ? &*buffer : nullptr, out, password.value_or(""), cb.get());
                })
        .Params("_fileBytes, _outputPath, _password, _unzipCallback")
        // The forms with a native callback base, which the Lua callbacks are.
        .Static("Zip",
                [](std::optional<std::vector<std::string>> paths, const std::string& out, std::optional<std::string> password,
                   std::shared_ptr<ZipUtility::ZipCallback> cb) {
                    return ZipUtility::Zip(paths ? &*paths : nullptr, out, password.value_or(""), cb.get());
                })
        .Params("_fileOrDirectoryArray, _outputPathName, _password, _zipCallback")
        .Static("UnzipFile",
                [](const std::string& file, const std::string& out, std::optional<std::string> password,
                   std::shared_ptr<ZipUtility::UnzipCallback> cb) {
                    return ZipUtility::UnzipFile(file, out, password.value_or(""), cb.get());
                })
        .Params("_filePathName, _outputPath, _password, _unzipCallback");

    // The native callback bases: scripts make the Lua forms, which pass where
    // Zip and UnzipFile take a base.
    lua::Class<ZipUtility::ZipCallback>("ZipUtility.ZipCallback");
    lua::Class<ZipUtility::UnzipCallback>("ZipUtility.UnzipCallback");

    lua::Class<ZipCB>("ZipUtility.ZipLuaCallback")
        .Base<ZipUtility::ZipCallback>()
        .Constructor<>()
        .Property("OnPreZipCB", [](const ZipCB& c) { return static_cast<bool>(c.OnPreZipCB); },
                  [](ZipCB& c, lua::LuaFunction f) { c.OnPreZipCB = PreEntry(std::move(f)); })
        .Property("OnPostZipCB", [](const ZipCB& c) { return static_cast<bool>(c.OnPostZipCB); },
                  [](ZipCB& c, ZipUtility::EntryAction f) { c.OnPostZipCB = std::move(f); })
        .Property("OnFinishedCB", [](const ZipCB& c) { return static_cast<bool>(c.OnFinishedCB); },
                  [](ZipCB& c, ZipUtility::ResultAction f) { c.OnFinishedCB = std::move(f); });

    lua::Class<UnzipCB>("ZipUtility.UnzipLuaCallback")
        .Base<ZipUtility::UnzipCallback>()
        .Constructor<>()
        .Property("OnPreUnzipCB", [](const UnzipCB& c) { return static_cast<bool>(c.OnPreUnzipCB); },
                  [](UnzipCB& c, lua::LuaFunction f) { c.OnPreUnzipCB = PreEntry(std::move(f)); })
        .Property("OnPostUnzipCB", [](const UnzipCB& c) { return static_cast<bool>(c.OnPostUnzipCB); },
                  [](UnzipCB& c, ZipUtility::EntryAction f) { c.OnPostUnzipCB = std::move(f); })
        .Property("OnFinishedCB", [](const UnzipCB& c) { return static_cast<bool>(c.OnFinishedCB); },
                  [](UnzipCB& c, ZipUtility::ResultAction f) { c.OnFinishedCB = std::move(f); });
}

}  // namespace ardel
