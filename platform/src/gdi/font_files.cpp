// font_files.cpp - finds the font files of the faces through fontconfig.
//
// The faces are the X bitmap fonts, which many systems hide from ordinary
// programs (Debian's default configuration rejects every bitmap font), so
// the lookup runs on a configuration of its own: the system's, with bitmap
// fonts accepted again.  It is made once per process.
#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>
#include <string>

namespace plat::gdi {
namespace {

constexpr const char* kAcceptBitmaps =
    "<fontconfig>"
    "<selectfont><acceptfont><pattern>"
    "<patelt name=\"scalable\"><bool>false</bool></patelt>"
    "</pattern></acceptfont></selectfont>"
    "</fontconfig>";

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ConfigFree {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// The system's configuration file (or the one given), then ours: what ours
// accepts, no rejection of the system's can take away.
FcConfig* MakeConfig(const char* file) {
    std::unique_ptr<FcConfig, ConfigFree> config(FcConfigCreate());
    if (!config) return nullptr;
    FcChar8* system = FcConfigFilename(reinterpret_cast<const FcChar8*>(file));
    const bool loaded = system && FcConfigParseAndLoad(config.get(), system, FcTrue);
    if (system) FcStrFree(system);
    if (!loaded) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(kAcceptBitmaps), FcTrue))
        return nullptr;
    if (!FcConfigBuildFonts(config.get())) return nullptr;
    return config.release();
}

FcConfig* SystemConfig() {
    // Lives as long as the process, as the faces found with it do.
    static FcConfig* const config = MakeConfig(nullptr);
    return config;
}

std::string StringOf(const FcPattern* font, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// Bold is demibold to extra bold; regular is book to medium (no light face).
bool WeightFits(const FcPattern* font, bool bold) {
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    if (bold) return weight >= FC_WEIGHT_DEMIBOLD && weight <= FC_WEIGHT_EXTRABOLD;
    return weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM;
}

// Fewer characters first: of the same face drawn for Latin-1 and for all
// of Unicode, the Latin-1 one, whose code points are the system's.
int CharacterCount(const FcPattern* font) {
    FcCharSet* set = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch || !set) return 0;
    return int(FcCharSetCount(set));
}

}  // namespace

std::string FontconfigFile(const FontRequest& request, const char* configFile) {
    std::unique_ptr<FcConfig, ConfigFree> own(configFile ? MakeConfig(configFile) : nullptr);
    FcConfig* config = configFile ? own.get() : SystemConfig();
    if (!config) return {};
    std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    if (!pattern) return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, request.pixelSize == 0 ? FcTrue : FcFalse);
    if (request.pixelSize) FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, double(request.pixelSize));
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FILE, FC_WEIGHT, FC_CHARSET, static_cast<char*>(nullptr)));
    if (!objects) return {};
    std::unique_ptr<FcFontSet, FontSetFree> fonts(FcFontList(config, pattern.get(), objects.get()));
    if (!fonts) return {};

    std::string best;
    int bestCount = 0;
    for (int i = 0; i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        const std::string file = StringOf(font, FC_FILE);
        if (file.empty() || !WeightFits(font, request.bold)) continue;
        if (request.knownPath && file == request.knownPath) return file;
        const int count = CharacterCount(font);
        if (best.empty() || count < bestCount || (count == bestCount && file < best)) {
            best = file;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace plat::gdi
