// Stands in for the app when the widget has to start it: writes the URL it was started with to a
// file under the data root, then ends.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* root = std::getenv("VELMORO_DATA_ROOT");
    if (!root || argc < 2)
        return 2;
    const std::string path = std::string(root) + "/app-started-with";
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return 1;
    std::fputs(argv[1], file);
    std::fclose(file);
    return std::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : 1;
}
