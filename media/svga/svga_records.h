#pragma once
// The movie records generated from svga.proto, reached as Svga::MovieEntity,
// Svga::SpriteEntity, ... and the schema's reflection.
#include <string>

#include <google/protobuf/descriptor.h>

#include "media/svga/svga.pb.h"

namespace Svga = com::opensource::svga;

namespace ardel {

struct SvgaReflection {
    // The file descriptor of svga.proto, built once from the schema compiled
    // into the library; message types are numbered in the file's order.
    static const google::protobuf::FileDescriptor* Descriptor();
    // The same schema as a serialized FileDescriptorSet (what `pb.load`
    // takes), built once.
    static const std::string& DescriptorSetBytes();
};

}  // namespace ardel
