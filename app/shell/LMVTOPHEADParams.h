// Top-of-head search parameters of the automatic head crop, with their built-in values. The
// names are the keys of the parameter file that can replace them.
#ifndef KESTRUM_LMVTOPHEADPARAMS_H
#define KESTRUM_LMVTOPHEADPARAMS_H

struct LMVTOPHEADParams {
    int disable = 0;
    double shift = 0.25;
    int y_median_window = 31;
    int y_threshold_offset = 10;
    int y_adaptive_gaussian = 5;
    int shift_trG = 3;
    int dilation_kernel = 15;
    double shift1 = 0.9;
    double delta_max = 0.7;
    double k1_max = 0.9;
    double k1_min = 0.1;
    double k2_min = 0.03;
    double k3_max = 0.1;
    double k1_min_grad = 0.01;
    double k2_min_grad = 0.001;
    double k3_max_grad = 0.2;
    int L3_max = 22;
    double search_area_width_factor = 1.1;
    double target_gap_min = 0.1;
    double rel_gap_diff_min = 0.2;
    double shift2scale = 0.5;
};

#endif
