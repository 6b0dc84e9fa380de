/*
 * Runs Python programs through the shell and hands back their exit status, output and error text.
 * Program text is first written to a temporary script, which then takes the same path as a script
 * file. The check for modules is itself such a run, made of import lines, and its answer is
 * remembered for the process.
 */
#include "support/OutsideJudge.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The text in single quotes for the shell.
std::string Quoted(const std::string& text)
{
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// A fresh empty file in the temporary folder.
std::filesystem::path TemporaryFile(const char* stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::close(fd);
    return pattern;
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool OutsideJudge::Has(const std::string& modules)
{
    static std::mutex lock;
    static std::map<std::string, bool> known;
    // Held during the Python run too, so a second thread asking meanwhile waits for the remembered
    // answer.
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = known.find(modules);
    if (found != known.end())
        return found->second;
    std::string program;
    std::istringstream names(modules);
    for (std::string name; names >> name;)
        program += "import " + name + "\n";
    const bool has = std::filesystem::exists(kPython) && Run(program).Ok();
    known[modules] = has;
    return has;
}

JudgeRun OutsideJudge::Run(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder)
{
    const std::filesystem::path script = TemporaryFile("brellow-judge");
    {
        // The inner block closes the stream, so the whole script is on disk before Python reads
        // it.
        std::ofstream out(script, std::ios::binary);
        out << program;
    }
    JudgeRun run = RunFile(script, arguments, folder);
    std::error_code ignored;
    std::filesystem::remove(script, ignored);
    return run;
}

JudgeRun OutsideJudge::RunFile(const std::filesystem::path& script, const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder)
{
    JudgeRun run;
    // popen gives one pipe, used for standard output; errors take a file of their own and stay
    // separate.
    const std::filesystem::path errors = TemporaryFile("brellow-judge-errors");
    std::string command;
    // If the folder cannot be entered, Python is not run and the shell's failure becomes the
    // status.
    if (!folder.empty())
        command = "cd " + Quoted(folder.string()) + " && ";
    command += std::string(kPython) + " " + Quoted(script.string());
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    command += " 2> " + Quoted(errors.string());
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            run.output.append(chunk, got);
        const int status = ::pclose(pipe);
        // pclose answers a wait status, not an exit code, so it is unpacked here.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.errors = FileText(errors);
    std::error_code ignored;
    std::filesystem::remove(errors, ignored);
    return run;
}
