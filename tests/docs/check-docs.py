#!/usr/bin/env python3
"""The school's documents hold to the code.

columns ROW_HPP SHEET
    every column of the notebook's header (kColumnNames in notebook/row.hpp)
    has its row in the sheet's table of data, so no column is kept unsaid.
claims SOURCE_DIR DOC...
    every test a document names ("test `NAME` de `FILE`") is in that file;
    a page test named there still asserts that the page made no request (or
    asked the school's server for its own files only), and a document that
    speaks of requests names at least one test of a page opened from a file.
native NM BINARY
    the program imports no network function.
"""
import pathlib
import re
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)


def spaced(text):
    return re.sub(r"\s+", " ", text).strip()


def header_columns(row_hpp):
    text = pathlib.Path(row_hpp).read_text(encoding="utf-8")
    found = re.search(r"kColumnNames\s*=\s*\{(.*?)\};", text, re.S)
    if not found:
        sys.exit(f"{row_hpp}: no kColumnNames")
    names = re.findall(r'"([^"]+)"', found.group(1))
    if not names:
        sys.exit(f"{row_hpp}: kColumnNames names no column")
    return names


def check_columns(row_hpp, sheet):
    names = header_columns(row_hpp)
    text = pathlib.Path(sheet).read_text(encoding="utf-8")
    # The names in the first cell of the table's rows.
    described = set()
    for line in text.splitlines():
        if line.startswith("|"):
            described.update(re.findall(r"`([^`]+)`", line.split("|")[1]))
    for name in names:
        if name not in described:
            fail(f"{sheet}: the notebook's column `{name}` has no row in the table of data "
                 "(say what it holds)")


# A page test's body: from its test( call to the next test at the start of a
# line. A test made in a loop over cases (`${what}: name`) is named by its
# constant part.
def js_test_body(text, name):
    for found in re.finditer(r"^\s*test\(\s*(['\"`])(?:\$\{\w+\}:\s*)?(.*?)\1", text, re.M):
        if spaced(found.group(2)) == name:
            rest = text[found.end():]
            following = re.search(r"^\s*test\(", rest, re.M)
            return rest[: following.start()] if following else rest
    return None


def statements(body):
    body = re.sub(r"^\s*//.*$", "", body, flags=re.M)
    return [s.strip() for s in body.split(";")]


def asserts_no_request(body):
    """A page opened by openPage, whose recorded requests are asserted empty."""
    if "openPage(" not in body:
        return False
    return any(re.match(r"assert\.deepStrictEqual\(\s*requests\b.*,\s*\[\]\s*(,|\))", s, re.S)
               for s in statements(body))


def asserts_server_paths(body):
    """A page from a local server, whose requests to it are asserted."""
    if "serve(" not in body:
        return False
    names = {"server.paths"}
    for s in statements(body):
        assigned = re.match(r"(?:const|let|var)\s+(\w+)\s*=(.*)", s, re.S)
        if assigned and "server.paths" in assigned.group(2):
            names.add(assigned.group(1))
    return any(s.startswith("assert") and any(n in s for n in names) for s in statements(body))


def check_claims(source_dir, docs):
    root = pathlib.Path(source_dir)
    support = (root / "tests/web/support.js").read_text(encoding="utf-8")
    # openPage keeps every request but the page's own file.
    if not re.search(r"function openPage\(.*?page\.on\('request'", support, re.S):
        fail("tests/web/support.js: openPage no longer records the page's requests")
    for doc in docs:
        text = pathlib.Path(doc).read_text(encoding="utf-8")
        references = [(spaced(name), file)
                      for name, file in re.findall(r"test\s+`([^`]+)`\s+de\s+`([^`]+)`", text)]
        if not references:
            fail(f"{doc}: names no test")
        from_file = 0
        for name, file in references:
            path = root / file
            if not path.is_file():
                fail(f"{doc}: test `{name}`: no file {file}")
                continue
            source = path.read_text(encoding="utf-8")
            if file.endswith(".js"):
                body = js_test_body(source, name)
                if body is None:
                    fail(f"{doc}: no test '{name}' in {file}")
                elif asserts_no_request(body):
                    from_file += 1
                elif not asserts_server_paths(body):
                    fail(f"{doc}: the test '{name}' of {file} no longer asserts what the page "
                         "asks for (no request, or only its own files from the server)")
                web_tests = (root / "tests/web/CMakeLists.txt").read_text(encoding="utf-8")
                if not re.search(r"\b" + re.escape(path.name.removesuffix(".test.js")) + r"\b",
                                 web_tests):
                    fail(f"{doc}: {file} is not run by tests/web/CMakeLists.txt")
            elif file.endswith(".cpp"):
                suite, _, case = name.partition(".")
                if not re.search(r"\bTEST(_F|_P)?\(\s*" + re.escape(suite) + r"\s*,\s*" +
                                 re.escape(case) + r"\s*\)", source):
                    fail(f"{doc}: no test {name} in {file}")
            elif path.name == "CMakeLists.txt":
                if not re.search(r"add_test\(\s*NAME\s+" + re.escape(name) + r"\s", source):
                    fail(f"{doc}: no test {name} in {file}")
            else:
                fail(f"{doc}: test `{name}`: {file} is not a test file")
        if re.search(r"requête", text, re.I) and from_file == 0:
            fail(f"{doc}: it speaks of requests but names no page test that asserts none")


# The calls through which a program reaches the network, or finds a host on it.
NETWORK = {
    "socket", "connect", "bind", "listen", "accept", "accept4", "send", "sendto", "sendmsg",
    "sendmmsg", "recv", "recvfrom", "recvmsg", "recvmmsg", "getaddrinfo", "getnameinfo",
    "gethostbyname", "gethostbyname2", "gethostbyname_r", "gethostbyname2_r", "gethostbyaddr",
    "gethostbyaddr_r", "res_query", "res_search", "__res_query", "__res_search",
}


def check_native(nm, binary):
    listed = subprocess.run([nm, "-D", "--undefined-only", binary], capture_output=True,
                            text=True, check=True).stdout
    imported = {line.split()[-1].split("@")[0] for line in listed.splitlines() if line.strip()}
    if not imported:
        fail(f"{binary}: {nm} lists no imported function")
    network = sorted(imported & NETWORK)
    network += sorted(n for n in imported if re.match(r"(curl_|SSL_|gnutls_|g_socket_)", n))
    if network:
        fail(f"{binary} calls the network: {', '.join(network)}. The documents say it does "
             "not (docs/registre-des-traitements.md, docs/decider.md); a local socket is not "
             "the network, but then say so there and here.")


def main():
    mode, arguments = sys.argv[1], sys.argv[2:]
    if mode == "columns" and len(arguments) == 2:
        check_columns(*arguments)
    elif mode == "claims" and len(arguments) >= 2:
        check_claims(arguments[0], arguments[1:])
    elif mode == "native" and len(arguments) == 2:
        check_native(*arguments)
    else:
        sys.exit(__doc__)
    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
