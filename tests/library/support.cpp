#include "support.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace library_test {

report run_program(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string cap = std::to_string(search_cap_seconds);
        std::vector<char*> argv{const_cast<char*>(BRENNIK_BIN), const_cast<char*>("-t"),
                                const_cast<char*>(cap.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BRENNIK_BIN, argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    report r;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        r.lines.push_back(line);
        if (line.rfind("s ", 0) == 0) r.status = line;
        if (line.rfind("v ", 0) == 0) {
            std::istringstream in(line.substr(2));
            for (int32_t lit; in >> lit;)
                if (lit != 0) r.model.push_back(lit);
        }
        long long t, s;
        if (std::sscanf(line.c_str(), "c solveSteps = %lld tries + %lld steps", &t, &s) == 2) r.tries = t, r.steps = s;
    }
    return r;
}

clause_list read_clauses(const std::string& path, int32_t* vars) {
    std::ifstream in(path);
    clause_list clauses;
    std::string word;
    long long announced = 0;
    while (in >> word) {
        if (word == "c") {
            std::getline(in, word);
        } else if (word == "p") {
            int32_t v;
            in >> word >> v >> announced;
            if (vars != nullptr) *vars = v;
            break;
        }
    }
    std::vector<int32_t> clause;
    // The count is tested first, so nothing after the last announced clause is parsed.
    for (int32_t lit; static_cast<long long>(clauses.size()) < announced && in >> lit;) {
        if (lit != 0) {
            clause.push_back(lit);
        } else {
            clauses.push_back(clause);
            clause.clear();
        }
    }
    return clauses;
}

// Expects variable v's literal at index v - 1: against {1, -2}, clause {2} counts and {-2} does
// not. An empty clause counts, and a variable beyond the model satisfies nothing.
int64_t unsatisfied(const clause_list& clauses, const std::vector<int32_t>& literals) {
    int64_t count = 0;
    for (const auto& clause : clauses) {
        bool satisfied = false;
        for (int32_t lit : clause) {
            const size_t var = static_cast<size_t>(std::abs(lit));
            satisfied = satisfied || (var <= literals.size() && literals[var - 1] == lit);
        }
        count += satisfied ? 0 : 1;
    }
    return count;
}

std::string write_file(const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / "brennik-library-XXXXXX").string();
    // mkstemp writes the real name over the X's in path; the file stays on disk for the caller to
    // remove.
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    return path;
}

std::string dimacs(int32_t vars, const clause_list& clauses) {
    std::string text = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses.size()) + "\n";
    for (const auto& clause : clauses) {
        for (int32_t lit : clause) text += std::to_string(lit) + " ";
        text += "0\n";
    }
    return text;
}

std::vector<int32_t> model_of(brennik_solver* s) {
    // The first call, without a buffer, only gives the length.
    std::vector<int32_t> model(static_cast<size_t>(brennik_model(s, nullptr, 0)));
    brennik_model(s, model.data(), static_cast<int32_t>(model.size()));
    return model;
}

// A failed ASSERT_EQ leaves only this function; the caller carries on.
void add_clauses(brennik_solver* s, const clause_list& clauses) {
    for (const auto& clause : clauses) {
        for (int32_t lit : clause) ASSERT_EQ(brennik_add(s, lit), BRENNIK_OK);
        ASSERT_EQ(brennik_add(s, 0), BRENNIK_OK);
    }
}

// Every assignment breaks exactly one of these sign patterns (all true breaks the last), so no
// model exists.
const clause_list all_of_three = {{1, 2, 3},  {1, 2, -3},  {1, -2, 3},  {1, -2, -3},
                                  {-1, 2, 3}, {-1, 2, -3}, {-1, -2, 3}, {-1, -2, -3}};

void expect_same_run(brennik_solver* s, const report& program, const clause_list& clauses) {
    ASSERT_EQ(program.status, "s SATISFIABLE");
    const std::vector<int32_t> model = model_of(s);
    EXPECT_EQ(model, program.model);
    EXPECT_EQ(unsatisfied(clauses, model), 0);
    // The library's count is one above the printed one: 1 here matches "0 tries".
    EXPECT_EQ(brennik_tries(s) - 1, program.tries);
    EXPECT_EQ(brennik_steps(s), program.steps);
    EXPECT_EQ(brennik_best_unsat(s), 0);
}

} // namespace library_test
