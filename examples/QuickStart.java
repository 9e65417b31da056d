import com.zelkorant.plugin.optimization.miga.*;
import java.util.Arrays;

public class QuickStart {
    public static void main(String[] args) {
        Result result = Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), x -> {
            double sum = 10 * x.length;                    // Rastrigin: best 0 at x = 0
            for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
            return sum;
        }).parallel().run();                               // 10 islands of 50, 200 generations
        System.out.println("best value " + result.bestValue() + " after " + result.evaluations() + " evaluations");
        System.out.println("best design " + Arrays.toString(result.bestDesign()));
    }
}
