import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * Checks the front page, the contributor's guide and the guides in docs/ against the tree.
 *
 * <p>{@code links ROOT}: every relative link and image of the Markdown files leads to a file
 * that exists, every {@code #anchor} to a heading of its file, and the front page links every
 * guide in docs/.
 *
 * <p>{@code commands ROOT BUILD [PAGE]}: every shell block (info string {@code sh}) of the front page,
 * the contributor's guide and the guides runs, the blocks of a page in order in one scratch
 * directory that holds the build, {@code ./run} and the examples, and must exit 0; unless its first line is
 * {@code # not run by ./test: REASON} (or {@code # not run by ./test as written: REASON}).
 * Before running anything it checks that a command named in a guide's prose ({@code ./run ...},
 * {@code scripts/...}, {@code mpirun ...}) stands in a shell block of one of them, that every fenced block
 * says what it holds, and that a block whose info string names a file ({@code java
 * examples/QuickStart.java}) shows that file's lines, in its order. With PAGE, only that
 * page's blocks and prose, so that the pages can be checked side by side.
 */
public final class DocsCheck {
    private static final Pattern FENCE = Pattern.compile("^(\\s*)```(.*)$");
    private static final Pattern NOT_RUN = Pattern.compile("^# not run by \\./test( as written)?: \\S.*$");
    private static final Pattern LINK = Pattern.compile("!?\\[([^\\]]*)\\]\\(([^)\\s]+)(?:\\s+\"[^\"]*\")?\\)");
    private static final Pattern INLINE_CODE = Pattern.compile("`[^`]*`");
    /** Prose that starts with one of these and has an argument is a command. */
    private static final Pattern INLINE_COMMAND = Pattern.compile(
            "^(\\./run|\\./test|scripts/\\S+|bench/\\S+\\.sh|build/\\S+|mpirun|srun|java|javac|cmake|ctest|sqlite3|mvn)\\s+\\S.*$");
    private static final long BLOCK_SECONDS = 240;

    private DocsCheck() {
    }

    /** A fenced block: its file, first line number, info string and content. */
    record Block(Path file, int line, String info, String text) {
        String language() {
            String[] words = info.trim().split("\\s+", 2);
            return words[0];
        }

        String argument() {
            String[] words = info.trim().split("\\s+", 2);
            return words.length > 1 ? words[1].trim() : "";
        }

        String where() {
            return file + ":" + line;
        }
    }

    /** A Markdown file split into its fenced blocks and its prose lines (blocks blanked out). */
    record Page(Path file, List<Block> blocks, List<String> prose) {
        static Page read(Path file) {
            List<String> lines;
            try {
                lines = Files.readAllLines(file, StandardCharsets.UTF_8);
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
            List<Block> blocks = new ArrayList<>();
            List<String> prose = new ArrayList<>();
            int start = -1;
            String info = null;
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < lines.size(); i++) {
                String line = lines.get(i);
                Matcher fence = FENCE.matcher(line);
                if (info == null && fence.matches()) {
                    info = fence.group(2);
                    start = i + 1;
                    text.setLength(0);
                    prose.add("");
                } else if (info != null && line.trim().equals("```")) {
                    blocks.add(new Block(file, start, info, text.toString()));
                    info = null;
                    prose.add("");
                } else if (info != null) {
                    text.append(line).append('\n');
                    prose.add("");
                } else {
                    prose.add(line);
                }
            }
            if (info != null) {
                throw new IllegalStateException(file + ":" + start + ": a fenced block that is never closed");
            }
            return new Page(file, blocks, prose);
        }

        /** The prose with its inline code spans left out, so that a link inside one is not one. */
        String proseOutsideCode() {
            return INLINE_CODE.matcher(String.join("\n", prose)).replaceAll("``");
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 2 || !(args[0].equals("links") && args.length == 2
                || args[0].equals("commands") && (args.length == 3 || args.length == 4))) {
            System.err.println("usage: DocsCheck links ROOT | DocsCheck commands ROOT BUILD [PAGE]");
            System.exit(2);
        }
        Path root = Path.of(args[1]).toAbsolutePath().normalize();
        List<String> faults = args[0].equals("links") ? links(root)
                : commands(root, Path.of(args[2]).toAbsolutePath(), args.length == 4 ? root.resolve(args[3]) : null);
        for (String fault : faults) {
            System.err.println(fault);
        }
        if (!faults.isEmpty()) {
            System.err.println("DocsCheck " + args[0] + ": " + faults.size() + " fault(s)");
            System.exit(1);
        }
    }

    /** The guides: every Markdown file in docs/. */
    static List<Path> guides(Path root) throws IOException {
        try (Stream<Path> files = Files.list(root.resolve("docs"))) {
            return files.filter(f -> f.toString().endsWith(".md")).sorted().toList();
        }
    }

    /** The pages whose commands are the project's: the front page, the contributor's guide, the guides. */
    static List<Path> commandPages(Path root) throws IOException {
        List<Path> pages = new ArrayList<>();
        pages.add(root.resolve("README.md"));
        if (Files.exists(root.resolve("CONTRIBUTING.md"))) {
            pages.add(root.resolve("CONTRIBUTING.md"));
        }
        pages.addAll(guides(root));
        return pages;
    }

    static List<String> links(Path root) throws IOException {
        List<Path> pages = new ArrayList<>(commandPages(root));
        for (String other : List.of("CHANGELOG.md", "bench/README.md")) {
            if (Files.exists(root.resolve(other))) {
                pages.add(root.resolve(other));
            }
        }
        Map<Path, Set<String>> anchors = new HashMap<>();
        List<String> faults = new ArrayList<>();
        Set<Path> linkedFromFront = new HashSet<>();
        for (Path file : pages) {
            Page page = Page.read(file);
            Matcher link = LINK.matcher(page.proseOutsideCode());
            while (link.find()) {
                String target = link.group(2);
                if (target.matches("^[a-z]+:.*")) {
                    continue;   // a URL or mailto: outside the tree
                }
                int hash = target.indexOf('#');
                String path = hash < 0 ? target : target.substring(0, hash);
                String anchor = hash < 0 ? null : target.substring(hash + 1);
                Path resolved = path.isEmpty() ? file : file.getParent().resolve(path).normalize();
                String where = root.relativize(file) + ": link [" + link.group(1) + "](" + target + ")";
                if (!resolved.startsWith(root) || !Files.exists(resolved)) {
                    faults.add(where + " leads to no file");
                    continue;
                }
                if (file.equals(root.resolve("README.md"))) {
                    linkedFromFront.add(resolved);
                }
                if (anchor != null) {
                    if (!resolved.toString().endsWith(".md")) {
                        faults.add(where + " has an anchor into a file that is not Markdown");
                    } else if (!anchors.computeIfAbsent(resolved, DocsCheck::headingAnchors).contains(anchor)) {
                        faults.add(where + " names no heading of " + root.relativize(resolved)
                                + " (its anchors: " + String.join(", ", anchors.get(resolved)) + ")");
                    }
                }
            }
        }
        for (Path guide : guides(root)) {
            if (!linkedFromFront.contains(guide)) {
                faults.add("README.md: the guide " + root.relativize(guide) + " is not linked from the front page");
            }
        }
        System.out.println("DocsCheck links: " + pages.size() + " pages read");
        return faults;
    }

    /** The anchors that a renderer gives the headings of a page: lower case, punctuation dropped, spaces as '-'. */
    static Set<String> headingAnchors(Path file) {
        Set<String> anchors = new HashSet<>();
        Map<String, Integer> seen = new HashMap<>();
        for (String line : Page.read(file).prose()) {
            Matcher heading = Pattern.compile("^#{1,6}\\s+(.*?)\\s*#*\\s*$").matcher(line);
            if (!heading.matches()) {
                continue;
            }
            String slug = heading.group(1).toLowerCase(Locale.ROOT)
                    .replaceAll("[^\\p{L}\\p{N} _-]", "")
                    .replace(' ', '-');
            int count = seen.merge(slug, 1, Integer::sum);
            anchors.add(count == 1 ? slug : slug + "-" + (count - 1));
        }
        return anchors;
    }

    static boolean isShell(Block block) {
        return Set.of("sh", "bash", "shell").contains(block.language());
    }

    /** The commands of every page, or of one page (null: all); a command in prose may stand in any page's block. */
    static List<String> commands(Path root, Path build, Path only) throws IOException, InterruptedException {
        if (only != null && !commandPages(root).contains(only)) {
            return List.of(only + " is not one of the pages whose commands are checked");
        }
        List<String> faults = new ArrayList<>();
        List<Block> toRun = new ArrayList<>();
        int notRun = 0;
        List<Page> pages = new ArrayList<>();
        for (Path file : commandPages(root)) {
            pages.add(Page.read(file));
        }
        String shellText = pages.stream().flatMap(p -> p.blocks().stream()).filter(DocsCheck::isShell)
                .map(Block::text).reduce("", String::concat).replaceAll("[ \\t]+", " ");
        for (Page page : pages) {
            if (only != null && !page.file().equals(only)) {
                continue;
            }
            Path name = root.relativize(page.file());
            for (Block block : page.blocks()) {
                String where = name + ":" + block.line();
                if (block.language().isEmpty()) {
                    faults.add(where + ": a fenced block without an info string (sh, java, text...)");
                } else if (isShell(block)) {
                    String first = block.text().lines().findFirst().orElse("");
                    if (first.startsWith("# not run")) {
                        if (NOT_RUN.matcher(first).matches()) {
                            notRun++;
                        } else {
                            faults.add(where + ": write the first line as '# not run by ./test: REASON', got: " + first);
                        }
                    } else {
                        toRun.add(block);
                    }
                } else if (!block.argument().isEmpty()) {
                    faults.addAll(excerpt(root, where, block));
                }
            }
            Matcher code = INLINE_CODE.matcher(String.join("\n", page.prose()));
            while (code.find()) {
                String span = code.group().substring(1, code.group().length() - 1).replaceAll("\\s+", " ").trim();
                if (INLINE_COMMAND.matcher(span).matches() && !span.contains("[") && !span.contains("...")
                        && !shellText.contains(span)) {
                    faults.add(name + ": the command `" + span + "` stands in no shell block of the guides"
                            + " (put it in one that runs, or in one marked '# not run by ./test: REASON')");
                }
            }
        }
        if (!faults.isEmpty()) {
            return faults;
        }
        Path scratch = Files.createTempDirectory("ozv-miga-docs");
        try {
            Map<Path, Path> workOfPage = new HashMap<>();
            for (Block block : toRun) {
                Path work = workOfPage.get(block.file());
                if (work == null) {
                    work = workDirectory(root, build, scratch);
                    workOfPage.put(block.file(), work);
                }
                faults.addAll(run(work, scratch.resolve("output.log"), block));
            }
        } finally {
            deleteTree(scratch);
        }
        System.out.println("DocsCheck commands: " + toRun.size() + " blocks run, " + notRun + " marked as not run");
        return faults;
    }

    /** The lines of a block whose info string names a file must stand in that file, in its order. */
    static List<String> excerpt(Path root, String where, Block block) throws IOException {
        Path source = root.resolve(block.argument()).normalize();
        if (!source.startsWith(root) || !Files.isRegularFile(source)) {
            return List.of(where + ": the block's file " + block.argument() + " does not exist");
        }
        List<String> lines = Files.readAllLines(source, StandardCharsets.UTF_8).stream().map(String::strip).toList();
        int at = 0;
        for (String shown : block.text().lines().map(String::strip).filter(l -> !l.isEmpty()).toList()) {
            while (at < lines.size() && !lines.get(at).equals(shown)) {
                at++;
            }
            if (at == lines.size()) {
                return List.of(where + ": the line '" + shown + "' is not in " + block.argument()
                        + " after the lines before it");
            }
            at++;
        }
        return List.of();
    }

    /**
     * A page's directory: the build, ./run and the examples as the tree has them, and an empty
     * docs/ for the files the commands write. The blocks of one page run in it one after the
     * other, as a reader types them, so that a block may read what an earlier one wrote.
     */
    static Path workDirectory(Path root, Path build, Path scratch) throws IOException {
        Path work = Files.createTempDirectory(scratch, "page");
        Files.createSymbolicLink(work.resolve("build"), build);
        Files.createSymbolicLink(work.resolve("run"), root.resolve("run"));
        Files.createSymbolicLink(work.resolve("examples"), root.resolve("examples"));
        Files.createDirectory(work.resolve("docs"));
        return work;
    }

    /** Runs one block with bash -euo pipefail in its page's directory; its output goes to OUTPUT. */
    static List<String> run(Path work, Path output, Block block) throws IOException, InterruptedException {
        System.out.println("running " + block.where() + ":\n" + block.text().indent(4).stripTrailing());
        long start = System.nanoTime();
        ProcessBuilder builder = new ProcessBuilder("bash", "-euo", "pipefail", "-c", block.text())
                .directory(work.toFile())
                .redirectErrorStream(true)
                .redirectOutput(output.toFile())
                .redirectInput(ProcessBuilder.Redirect.from(Path.of("/dev/null").toFile()));
        builder.environment().put("HOME", work.toString());   // nothing written to the user's home
        Process process = builder.start();
        if (!process.waitFor(BLOCK_SECONDS, TimeUnit.SECONDS)) {
            process.descendants().forEach(ProcessHandle::destroyForcibly);
            process.destroyForcibly().waitFor();
            return List.of(block.where() + ": still running after " + BLOCK_SECONDS + " s; its output:\n"
                    + Files.readString(output).indent(4));
        }
        System.out.printf("  exit %d after %.1f s%n", process.exitValue(), (System.nanoTime() - start) / 1e9);
        if (process.exitValue() != 0) {
            return List.of(block.where() + ": exit status " + process.exitValue() + "; its output:\n"
                    + Files.readString(output).indent(4));
        }
        return List.of();
    }

    static void deleteTree(Path top) throws IOException {
        try (Stream<Path> files = Files.walk(top)) {
            for (Path file : files.sorted(Comparator.reverseOrder()).toList()) {
                Files.delete(file);
            }
        }
    }
}
