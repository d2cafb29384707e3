// module_registry.cpp - module instances and their parsed resources.
#include "module_registry.h"

#include <cstdio>
#include <map>
#include <memory>

#include "environment.h"
#include "reset.h"
#include "ansi.h"

namespace plat::kernel {
namespace {

// Instance handles grow and are never handed out twice in one process, not
// even across ResetSystem, so a handle a program kept from an earlier run
// cannot name a newer instance.
constexpr WORD kFirstInstance = 0x1000;
constexpr WORD kInstanceStep = 0x10;

struct Registry {
    std::map<HINSTANCE, std::unique_ptr<ModuleInstance>> instances;
    WORD next = kFirstInstance;
    HINSTANCE program = 0;   // the first registered: the program this process runs
};

Registry& Modules() {
    static Registry registry;
    return registry;
}

HINSTANCE AllocateHandle() {
    Registry& r = Modules();
    for (;;) {
        const WORD candidate = r.next;
        r.next = static_cast<WORD>(r.next + kInstanceStep);
        if (r.next < kFirstInstance) r.next = kFirstInstance;   // wrapped: start again past the low values
        if (!r.instances.count(candidate)) return candidate;
    }
}

void Reset() {
    Modules().instances.clear();
    Modules().program = 0;
}
ResetHook resetHook(&Reset);

std::string_view BaseName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\:");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

}  // namespace

HINSTANCE RegisterModuleInstance(const ModuleImage& image) {
    auto instance = std::make_unique<ModuleInstance>();
    instance->image = &image;
    if (image.resourceScript) {
        std::string error;
        if (!ParseResourceScript(image.resourceScript, image.files, image.fileCount, instance->resources, error)) {
            // A broken script is a build mistake; say so rather than run without resources silently.
            std::fprintf(stderr, "tessaly: resources of %s: %s\n", image.name ? image.name : "?", error.c_str());
            instance->resources = ModuleResources{};
        }
    }
    const HINSTANCE handle = AllocateHandle();
    instance->handle = handle;
    Modules().instances[handle] = std::move(instance);
    if (!Modules().program) Modules().program = handle;
    return handle;
}

const ModuleImage* RunningProgramImage() { return ImageOf(Modules().program); }

const ModuleImage* ImageOf(HINSTANCE instance) {
    const ModuleInstance* m = FindModuleInstance(instance);
    return m ? m->image : nullptr;
}

const ModuleInstance* FindModuleInstance(HINSTANCE instance) {
    auto& instances = Modules().instances;
    auto it = instances.find(instance);
    return it == instances.end() ? nullptr : it->second.get();
}

const ModuleInstance* FindModuleByName(std::string_view name) {
    const std::string_view wanted = BaseName(name);
    if (wanted.empty()) return nullptr;
    for (const auto& [handle, instance] : Modules().instances)
        if (instance->image && instance->image->name && AnsiEqualNoCase(wanted, instance->image->name))
            return instance.get();
    return nullptr;
}

}  // namespace plat::kernel
