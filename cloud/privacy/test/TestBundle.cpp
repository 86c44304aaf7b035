// The bundle of the privacy tests: erasure texts for a few locales, good and bad.
// Set before any test runs, since the dialogs list the folder once per process.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>

namespace {

class ErasureTextsBundle : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string folder = dir.path + "/dorvex-l10n";
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/erasure").c_str(), 0755);
        auto put = [&](const std::string& name, const std::string& text) {
            iotest::writeFile(folder + "/erasure/" + name, text);
        };
        put("en-US", "{\"title\":\"US {0}!\",\"body\":\"US body\",\"buttonCancel\":\"US cancel\"}");
        put("pt", "{\"title\":\"Apagados em {0}\",\"body\":\"Corpo pt\",\"buttonCancel\":\"Cancelar pt\"}");
        put("pt-BR", "{\"title\":\"BR {0}\",\"body\":\"Corpo BR\",\"buttonCancel\":\"Cancelar BR\"}");
        put("de", "{\"title\":\"DE {0}\",\"body\":\"Text\"}");
        put("fr", "{\"title\":\"FR {0}\",\"body\":");
        put("es", "{\"title\":\"Sin fecha\",\"body\":\"Cuerpo\",\"buttonCancel\":\"Cancelar\"}");
        io::setBundlePath(dir.path + "/");
    }

private:
    iotest::TempDir dir;
};

::testing::Environment* const bundle = ::testing::AddGlobalTestEnvironment(new ErasureTextsBundle);

}  // namespace
