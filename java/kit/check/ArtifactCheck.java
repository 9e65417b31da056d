import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;

/**
 * Checks a module's installed artifacts in DIRECTORY (share/java of a prefix): the jar's
 * manifest, the native libraries it carries (the kit's, for each PLATFORM; none for a module
 * without them), the sources jar, the Javadoc jar and the pom.
 * Prints every fault found and exits 1 if there is any.
 *
 * usage: java ArtifactCheck.java DIRECTORY GROUP ARTIFACT VERSION MODULE PLATFORM...
 */
public final class ArtifactCheck {
    private static final List<String> faults = new ArrayList<>();

    public static void main(String[] args) throws Exception {
        Path directory = Path.of(args[0]);
        String group = args[1], artifact = args[2], version = args[3], module = args[4];
        Set<String> platforms = new TreeSet<>(Arrays.asList(args).subList(5, args.length));
        Set<String> classes = checkJar(directory.resolve(artifact + ".jar"), version, module, platforms);
        checkSources(directory.resolve(artifact + "-sources.jar"), classes);
        checkJavadoc(directory.resolve(artifact + "-javadoc.jar"), classes);
        checkPom(directory.resolve(artifact + ".pom"), group, artifact, version);
        if (!faults.isEmpty()) {
            faults.forEach(f -> System.err.println("ArtifactCheck: " + f));
            System.exit(1);
        }
        System.out.println("ArtifactCheck: " + artifact + " " + version + " with " + classes.size()
                + " top-level classes and native libraries for " + platforms);
    }

    /** Checks the manifest and the native libraries; returns the top-level classes' names. */
    private static Set<String> checkJar(Path file, String version, String module, Set<String> platforms)
            throws IOException {
        Set<String> classes = new TreeSet<>();
        try (JarFile jar = new JarFile(file.toFile())) {
            Manifest manifest = jar.getManifest();
            Attributes main = manifest == null ? new Attributes() : manifest.getMainAttributes();
            expect("manifest Implementation-Version", version, main.getValue("Implementation-Version"));
            expect("manifest Automatic-Module-Name", module, main.getValue("Automatic-Module-Name"));
            Set<String> found = new TreeSet<>();
            for (Enumeration<? extends ZipEntry> e = jar.entries(); e.hasMoreElements();) {
                String name = e.nextElement().getName();
                if (name.endsWith(".class") && !name.contains("$")) classes.add(name.replaceAll("\\.class$", ""));
                if (name.startsWith("ozv-miga/native/") && name.endsWith("/libozv-miga.so")) {
                    String platform = name.split("/")[2];
                    found.add(platform);
                    try (InputStream in = jar.getInputStream(jar.getEntry(name))) {
                        checkElf(name, in.readNBytes(20), platform);
                    }
                }
            }
            expect("platforms of the jar's native libraries", platforms.toString(), found.toString());
        }
        if (classes.isEmpty()) faults.add(file + " holds no classes");
        return classes;
    }

    /** An ELF shared object of 64 bits, little-endian, for the platform's machine. */
    private static void checkElf(String name, byte[] header, String platform) {
        int expected = switch (platform) {
            case "linux-amd64" -> 62;   // EM_X86_64
            case "linux-aarch64" -> 183; // EM_AARCH64
            default -> -1;
        };
        boolean elf = header.length == 20 && header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
        if (!elf || header[4] != 2 || header[5] != 1 || header[16] != 3) {
            faults.add(name + " is not a 64-bit little-endian ELF shared object");
            return;
        }
        int machine = (header[18] & 0xff) | (header[19] & 0xff) << 8;
        if (machine != expected) faults.add(name + " is built for ELF machine " + machine + ", not " + expected);
    }

    private static void checkSources(Path file, Set<String> classes) throws IOException {
        Set<String> sources = entries(file);
        for (String c : classes) {
            if (!sources.contains(c + ".java")) faults.add(file.getFileName() + " lacks " + c + ".java");
        }
    }

    /** Every public top-level class has its page; the jar's own class list decides which are public. */
    private static void checkJavadoc(Path file, Set<String> classes) throws IOException {
        Set<String> pages = entries(file);
        if (!pages.contains("index.html")) faults.add(file.getFileName() + " lacks index.html");
        // The artifact's jar with the jars beside it, which hold the types it names (the kit's,
        // for the MPI module).
        List<java.net.URL> jars = new ArrayList<>();
        jars.add(file.resolveSibling(file.getFileName().toString().replace("-javadoc", "")).toUri().toURL());
        try (var siblings = Files.list(file.getParent())) {
            for (Path jar : (Iterable<Path>) siblings.sorted()::iterator) {
                String name = jar.getFileName().toString();
                if (name.endsWith(".jar") && !name.endsWith("-sources.jar") && !name.endsWith("-javadoc.jar"))
                    jars.add(jar.toUri().toURL());
            }
        }
        ClassLoader loader = new java.net.URLClassLoader(jars.toArray(java.net.URL[]::new), null);
        for (String c : classes) {
            try {
                Class<?> type = Class.forName(c.replace('/', '.'), false, loader);
                boolean isPublic = java.lang.reflect.Modifier.isPublic(type.getModifiers());
                if (isPublic && !pages.contains(c + ".html")) faults.add(file.getFileName() + " lacks " + c + ".html");
            } catch (ClassNotFoundException | LinkageError e) {
                faults.add("class " + c + " of the jar does not load: " + e);
            }
        }
    }

    private static void checkPom(Path file, String group, String artifact, String version) throws Exception {
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setNamespaceAware(true);
        Document pom = factory.newDocumentBuilder().parse(file.toFile());
        Element project = pom.getDocumentElement();
        expect("pom root element", "project", project.getLocalName());
        expect("pom groupId", group, child(project, "groupId"));
        expect("pom artifactId", artifact, child(project, "artifactId"));
        expect("pom version", version, child(project, "version"));
        expect("pom packaging", "jar", child(project, "packaging"));
    }

    private static String child(Element parent, String name) {
        for (var n = parent.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (n instanceof Element e && name.equals(e.getLocalName())) return e.getTextContent().trim();
        }
        return null;
    }

    private static Set<String> entries(Path file) throws IOException {
        Set<String> names = new TreeSet<>();
        if (!Files.isRegularFile(file)) {
            faults.add(file + " is not installed");
            return names;
        }
        try (JarFile jar = new JarFile(file.toFile())) {
            jar.stream().forEach(e -> names.add(e.getName()));
        }
        return names;
    }

    private static void expect(String what, String expected, String actual) {
        if (!expected.equals(actual)) faults.add(what + " is " + actual + ", expected " + expected);
    }
}
