// Script bindings of the two message framings. Byte buffers are Lua strings;
// intTobytes returns the changed buffer (Lua strings cannot change in place).
#include "bridge/binding.h"
#include "net/net_helper.h"
#include "net/vesk_net_helper.h"

namespace ardel {

namespace {
std::optional<std::string_view> View(const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
}
}  // namespace

void RegisterFramingBindings() {
    lua::Class<VeskNet_S_Base>("VeskNet_S_Base")
        .Constructor<>()
        .Field("flag", &VeskNet_S_Base::flag)
        .Field("op", &VeskNet_S_Base::op)
        .Field("errCode", &VeskNet_S_Base::errCode)
        .Property("errMsg", &VeskNet_S_Base::errMsg,
                  [](VeskNet_S_Base& r, std::string text) { r.SetErrMsg(std::move(text)); })
        .Field("proto", &VeskNet_S_Base::proto);

    lua::Class<VeskNetHelper>("VeskNetHelper")
        .Static("PackMessage",
                [](std::optional<std::string> seqId, std::int32_t op, std::optional<std::string> msg) {
                    return VeskNetHelper::PackMessage(View(seqId), op, View(msg));
                })
        .Params("seqId, op, msg")
        .Static("UnpackMessage", [](std::optional<std::string> data) { return VeskNetHelper::UnpackMessage(View(data)); })
        .Params("data")
        .Static("bytesToint", [](const std::string& bytes, std::int32_t off) { return VeskNetHelper::bytesToint(bytes, off); })
        .Params("inBytes, inOff")
        .Static("intTobytes", [](std::int32_t num, std::string bytes, std::int32_t off) {
            VeskNetHelper::intTobytes(num, bytes, off);
            return bytes;
        })
        .Params("num, outBytes, outOff");

    lua::Class<NetHelper>("NetHelper")
        .Static("PackMessage", [](std::optional<std::string> data, std::int32_t id) {
            return NetHelper::PackMessage(View(data), id);
        })
        .Params("msgPackData, m_msgId")
        .Static("ConnectBytes", [](std::optional<std::string> a, std::optional<std::string> b) {
            return NetHelper::ConnectBytes(View(a), View(b));
        })
        .Params("src1, src2");
}

}  // namespace ardel
