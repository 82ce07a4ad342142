// The lookup-table catalogue of a loaded image: the table files under the built-in and the
// user roots by identifier (MD5 of the path relative to the root), and the cache of the tables
// loaded so far. The cache owns its contexts; the parameter runs that refer to them do not.
#ifndef KESTRUM_LUTCATALOGUE_H
#define KESTRUM_LUTCATALOGUE_H

#include <QCryptographicHash>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "LMVParams.h"
#include "LutContext.h"

class ParametersLMStack;

// RFC 1321 digest.
class MD5 {
public:
    MD5();
    explicit MD5(const std::string& text);
    void update(const unsigned char* data, size_t length);
    void update(const char* data, size_t length);
    MD5& finalize();
    // 32 lower-case hexadecimal digits; empty before finalize.
    std::string hexdigest() const;
    // The digest bytes as text, up to the first zero byte.
    std::string string() const;

private:
    QCryptographicHash hash_;
    QByteArray digest_;
    bool finalized_ = false;
};

std::ostream& operator<<(std::ostream& out, const MD5& md5);
std::string md5(const std::string& text);

class LutCatalogue {
public:
    struct lut {
        std::string guid;
        LutContext* context;
    };
    // The identifier text of the automatic skin-tone table of a skin-tone type.
    using SkintoneLutGuid = std::function<std::string(int skintoneType)>;

    // Relative paths of at least this many bytes are refused.
    enum { RelativePathCapacity = 512 };

    // builtInRoot is the program's library directory + "/lut", userRoot the user's look folder
    // (both UTF-8). Fills both catalogues.
    LutCatalogue(const std::string& builtInRoot, const std::string& userRoot,
                 SkintoneLutGuid skintoneLutGuid = SkintoneLutGuid());
    ~LutCatalogue();
    LutCatalogue(const LutCatalogue&) = delete;
    LutCatalogue& operator=(const LutCatalogue&) = delete;

    bool fillMapLutPaths_builtIn(std::map<std::string, std::string>& map, bool builtIn) const;
    static std::string getLutRootFolder(bool input);
    std::string getLutFolder(bool input) const;
    LutContext* getLut_builtIn(const std::string& guid, bool builtIn);
    LutContext* getLutWithGuid_builtIn(const LMV_GUID* guid, bool builtIn);
    static std::string stringFromGuid(LMV_GUID guid);
    void cacheLut_withGuidStr(LutContext* context, const std::string& guid);
    static void DestroyLut(lut& entry);
    void DestroyLuts();
    std::vector<std::string> GetListOfLuts();
    void fillLutContextsInParams(ParametersLMStack* stack);

    // Fixed identifiers of the parameter defaults and the built-in tables they stand for.
    static const std::map<std::string, std::string>& builtInAliases();

    const std::map<std::string, std::string>& builtInMap() const { return _mapLutPathsBuiltIn; }
    const std::map<std::string, std::string>& userMap() const { return _mapLutPaths; }
    const std::vector<lut>& cache() const { return _luts; }

private:
    std::string builtInRoot_;
    std::string userRoot_;
    SkintoneLutGuid skintoneLutGuid_;
    std::map<std::string, std::string> _mapLutPathsBuiltIn;
    std::map<std::string, std::string> _mapLutPaths;
    std::vector<lut> _luts;
    std::map<int, std::string> _inLutNames;
    std::map<int, std::string> _outLutNames;
};

#endif
