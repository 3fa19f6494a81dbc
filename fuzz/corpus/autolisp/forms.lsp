(defun c:x (/ a) (setq a '(1 2.5 -3e2 "\e\101\n" nil)) (princ a)) ; comment
