/*
 * Hands out the movie schema compiled into the library, as protobuf's own file descriptor or as
 * the bytes of a set holding that one file.
 */
#include "media/svga/svga_records.h"

#include <google/protobuf/descriptor.pb.h>

namespace ardel {

const google::protobuf::FileDescriptor* SvgaReflection::Descriptor() {
    return Svga::MovieEntity::descriptor()->file();
}

const std::string& SvgaReflection::DescriptorSetBytes() {
    static const std::string bytes = [] {
        google::protobuf::FileDescriptorSet set;
        Descriptor()->CopyTo(set.add_file());
        return set.SerializeAsString();
    }();
    return bytes;
}

}  // namespace ardel
