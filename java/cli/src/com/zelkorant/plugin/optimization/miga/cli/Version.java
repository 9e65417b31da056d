package com.zelkorant.plugin.optimization.miga.cli;

import java.io.IOException;
import java.net.JarURLConnection;
import java.net.URL;
import java.net.URLConnection;
import java.util.jar.Attributes;
import java.util.jar.Manifest;
import picocli.CommandLine;

/** What --version prints: the version that the command line's jar carries in its manifest. */
final class Version implements CommandLine.IVersionProvider {
    @Override
    public String[] getVersion() {
        String version = null;
        // The manifest of the jar that holds this class, whichever jar comes first on the class
        // path with classes of this package.
        URL self = Version.class.getResource("Version.class");
        try {
            URLConnection connection = self == null ? null : self.openConnection();
            if (connection instanceof JarURLConnection jar) {
                jar.setUseCaches(false);
                Manifest manifest = jar.getManifest();
                if (manifest != null) version = manifest.getMainAttributes().getValue(Attributes.Name.IMPLEMENTATION_VERSION);
            }
        } catch (IOException e) {
            // no version to tell: said below
        }
        return new String[] {version != null ? "ozv-miga " + version
                : "ozv-miga (version unknown: the command line does not run from its jar)"};
    }
}
