package com.zelkorant.plugin.optimization.miga.dashboard;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A request to stop one run of a journal, made by the dashboard's stop button and seen by the
 * process that runs it, whichever it is: the request is a file beside the journal, which the
 * run looks for once per generation. On finding it the run deletes it and stops its signal, so
 * that it ends after that generation as on Ctrl-C.
 */
public final class StopRequest implements GenerationListener {
    private final Path journal;
    private final StopSignal signal;
    private volatile Path file;

    /**
     * A watch for requests to the run that {@code signal} stops; it looks for none until
     * {@link #watch} names the run.
     *
     * @param journal the run's journal
     * @param signal  the signal that stops the run
     */
    public StopRequest(Path journal, StopSignal signal) {
        this.journal = journal;
        this.signal = signal;
    }

    /**
     * Names the run to watch for, by its key, and drops a request left over from an earlier
     * process of the same run.
     *
     * @param keyText the run's key as the journal holds it
     */
    public void watch(String keyText) {
        Path request = RunFiles.stopRequest(journal, keyText);
        delete(request);
        file = request;
    }

    @Override
    public void onGeneration(Generation generation) {
        Path request = file;
        if (request != null && Files.exists(request)) {
            delete(request);
            signal.stop();
        }
    }

    /**
     * Asks the run of key {@code keyText} to stop.
     *
     * @param journal the run's journal
     * @param keyText the run's key
     * @throws IOException the request cannot be written beside the journal
     */
    static void send(Path journal, String keyText) throws IOException {
        Path request = RunFiles.stopRequest(journal, keyText);
        if (!Files.exists(request)) Files.writeString(request, "stop after the generation under way\n");
    }

    private static void delete(Path request) {
        try {
            Files.deleteIfExists(request);
        } catch (IOException ignored) {
            // A request that cannot be deleted is seen again; the run is stopping anyway.
        }
    }
}
