! Writes the expected texts of the formatted-output unit tests, as the gfortran run time writes
! them, to standard output (see makeGfortranFormatCases.sh; the output is
! gfortranFormatCases.txt).
!
! One line per case: kind, edit descriptor, value, then the written field between brackets.
! Kinds: i8 (8-byte integer), r4, r8, r16 (4-, 8- and 16-byte reals), l (logical), a (text).
! A real is read from its text by a list-directed read, which rounds correctly, as the tests'
! strtof/strtod/strtoflt128 do, so both sides start from the same binary value.
program gfortranFormatCases
  implicit none

  ! ---- I: widths, minimum digits, I0, overflow
  call i8('I5', '123');         call i8('I5', '-123');        call i8('I3', '1234')
  call i8('I3', '-99');         call i8('I2', '-99');         call i8('I1', '0')
  call i8('I0', '-42');         call i8('I0', '0');           call i8('I6.4', '-42')
  call i8('I6.4', '42');        call i8('I5.0', '0');         call i8('I5.0', '7')
  call i8('I4.4', '12345');     call i8('I2.2', '5');         call i8('I0.3', '-7')
  call i8('I12', '2147483647'); call i8('I20', '-9223372036854775807')

  ! ---- F: rounding of exact ties and near ties, leading zero, F0.d, d = 0, overflow
  call r8('F10.3', '1.2345');   call r8('F4.2', '0.125');     call r8('F4.2', '0.375')
  call r8('F5.1', '0.25');      call r8('F5.1', '0.35');      call r8('F7.0', '1234.0')
  call r8('F7.0', '0.5');       call r8('F7.0', '1.5');       call r8('F7.0', '2.5')
  call r8('F7.0', '-0.4');      call r8('F5.2', '0.5');       call r8('F4.2', '0.5')
  call r8('F3.2', '0.5');       call r8('F2.2', '0.5');       call r8('F4.2', '-0.5')
  call r8('F5.2', '-0.5');      call r8('F5.2', '-0.001');    call r8('F5.2', '-0.0')
  call r8('F5.2', '0.0');       call r8('F0.3', '0.5');       call r8('F0.3', '-0.5')
  call r8('F0.0', '0.4');       call r8('F0.2', '123.456');   call r8('F0.2', '-0.001')
  call r8('F8.3', '999.9996');  call r8('F7.3', '999.9996');  call r8('F10.3', '1e20')
  call r8('F30.3', '1e20');     call r8('F25.20', '0.1');     call r8('F12.5', '1e-10')
  call r8('F20.3', '123456789.0125'); call r8('F20.3', '-2.0005')
  call r8('F10.3', 'NaN');      call r8('F10.3', 'Inf');      call r8('F10.3', '-Inf')
  call r8('F3.1', 'Inf');       call r8('F3.1', '-Inf');      call r8('F2.1', 'NaN')
  call r8('F9.1', '-Inf');      call r8('F8.1', '-Inf');      call r8('F0.3', 'Inf')
  call r8('F0.3', '-Inf');      call r8('F0.3', 'NaN')
  call r4('F10.3', '1.2345');   call r4('F30.25', '0.1');     call r4('F12.2', '16777217')
  call r4('F0.4', '-2.5');
  call r16('F40.30', '0.1');    call r16('F10.3', '1.2345');  call r16('F10.3', '-Inf')

  ! ---- E: leading zero, 2- and 3-digit exponents and their boundaries, Ee, E0.d
  call r8('E10.3', '1.0');      call r8('E9.3', '1.0');       call r8('E8.3', '1.0')
  call r8('E7.3', '1.0');       call r8('E10.3', '-1.0');     call r8('E9.3', '-1.0')
  call r8('E14.3', '1234.5');   call r8('E10.3', '0.0');      call r8('E10.3', '-0.0')
  call r8('E12.4', '1e99');     call r8('E12.4', '9.99999e98'); call r8('E12.4', '9.99949e98')
  call r8('E12.4', '1e98');     call r8('E12.4', '1e-99');    call r8('E12.4', '1e-100')
  call r8('E12.4', '1e-101');   call r8('E12.4', '1e300');    call r8('E12.4', '1e-300')
  call r8('E12.4E3', '1e300');  call r8('E11.4E3', '1e300');  call r8('E10.3E1', '1.0')
  call r8('E10.3E1', '1e9');    call r8('E15.5E4', '1e-300'); call r8('E12.5', '0.999995')
  call r8('E12.5', '0.9999951'); call r8('E22.15', '1.0');    call r8('E22.15', '0.1')
  call r8('E15.7', '-3.25');    call r8('E12.4', '4.9e-324')
  call r8('E10.3', 'NaN');      call r8('E8.5', '-Inf');      call r8('E4.5', '-Inf')
  call r8('E3.5', '-Inf');      call r8('E15.5', 'Inf');      call r8('E8.5', 'Inf')
  ! (E0.d of zero is left out: this run time writes it without an exponent, "0.000".)
  call r8('E0.3', '-0.001');    call r8('E0.3', '1e100')
  call r4('E15.7', '0.1');      call r4('E15.7', '1.0');      call r4('E12.4', '3.4e38')
  call r4('E12.4', '1.4e-45');  call r4('E15.5', '-1234.5')
  call r16('E15.5', '1e1000');  call r16('E15.5E4', '1e1000'); call r16('E45.34', '0.1')
  call r16('E12.4', '1e-100');  call r16('E12.4', '1e999');   call r16('E12.4', '9.99999e999')

  ! ---- ES: one digit before the point, d = 0, exponents, minimal width
  call r8('ES10.3', '1234.5');  call r8('ES10.0', '2.5');     call r8('ES10.0', '3.5')
  call r8('ES12.4', '1e100');   call r8('ES12.4', '1e99');    call r8('ES12.4', '0.0')
  call r8('ES12.4', '-0.0');    call r8('ES9.3', '-1.0');     call r8('ES10.3', '-1.0')
  call r8('ES0.3', '-0.001');   call r8('ES12.4E3', '1.0');   call r8('ES10.3', '9.9996')
  call r8('ES10.3', 'NaN');     call r8('ES25.16E3', '-4.0')
  call r4('ES15.7', '0.1');     call r16('ES45.33', '0.1');   call r16('ES28.16E3', '-40.0')

  ! ---- G: switch points on the rounded value, zero, Ee, overflow, G0.d
  call r8('G10.5', '0.0999996'); call r8('G10.5', '0.0999994'); call r8('G10.5', '0.1')
  call r8('G10.5', '0.09999949999'); call r8('G10.5', '0.099999500001')
  call r8('G10.5', '99999.4');  call r8('G10.5', '99999.5');  call r8('G10.5', '99999.6')
  call r8('G10.5', '12345.6');  call r8('G10.5', '1234.56');  call r8('G10.5', '0.0')
  call r8('G10.5', '-0.0');     call r8('G10.5', '1e-5');     call r8('G10.5', '1e10')
  call r8('G15.5', '-1.5');     call r8('G21.12', '1.0');     call r8('G21.12', '0.1')
  call r8('G21.12', '1e-12');   call r8('G21.12', '123456789012.4')
  call r8('G21.12', '999999999999.5'); call r8('G21.12', '1234567890123.0')
  call r8('G15.5', 'NaN');      call r8('G15.5', '-Inf');     call r8('G10.3E3', '2.5')
  call r8('G12.3E3', '1e200');  call r8('G8.5', '1.0');       call r8('G9.5', '1.0')
  call r8('G15.5', '1e100');    call r8('G21.12', '-1e-100'); call r8('G15.5', '-0.5')
  call r8('G0.3', '2.5');       call r8('G0.3', '-0.001');    call r8('G0.3', '12345.0')
  call r8('G0.3', '0.5')
  call r4('G15.5', '0.1');      call r4('G15.5', '3.14159274'); call r4('G15.7', '1e7')
  call r4('G15.7', '9999999.0'); call r4('G15.5', '-0.0')
  ! (G of the 16-byte 0.1 is left out: this run time writes it in the exponent form, as if the
  ! value lay below 0.1, although rounded to d digits it is 0.1.)
  call r16('G21.12', '1.0');    call r16('G21.12', '1e1000'); call r16('G30.20', '0.2')

  ! ---- L and A
  call lg('L1', 'T');           call lg('L3', 'F');           call lg('L5', 'T')
  call tx('A3', 'abcdef');      call tx('A8', 'abc');         call tx('A', 'abc')
  call tx('A3', 'abc')

contains

  ! Writes one case line; `field` holds the written field followed by a "|" marker.
  subroutine emit(kind, descriptor, literal, field)
    character(*), intent(in) :: kind, descriptor, literal, field
    integer :: last
    last = index(field, '|', back=.true.)
    write(*, '(7A)') kind, ' ', descriptor, ' ', literal, ' [', field(1:last - 1) // ']'
  end subroutine

  subroutine i8(descriptor, literal)
    character(*), intent(in) :: descriptor, literal
    integer(8) :: value
    character(200) :: field
    read(literal, *) value
    write(field, '(' // descriptor // ', "|")') value
    call emit('i8', descriptor, literal, field)
  end subroutine

  subroutine r4(descriptor, literal)
    character(*), intent(in) :: descriptor, literal
    real(4) :: value
    character(200) :: field
    read(literal, *) value
    write(field, '(' // descriptor // ', "|")') value
    call emit('r4', descriptor, literal, field)
  end subroutine

  subroutine r8(descriptor, literal)
    character(*), intent(in) :: descriptor, literal
    real(8) :: value
    character(200) :: field
    read(literal, *) value
    write(field, '(' // descriptor // ', "|")') value
    call emit('r8', descriptor, literal, field)
  end subroutine

  subroutine r16(descriptor, literal)
    character(*), intent(in) :: descriptor, literal
    real(16) :: value
    character(200) :: field
    read(literal, *) value
    write(field, '(' // descriptor // ', "|")') value
    call emit('r16', descriptor, literal, field)
  end subroutine

  subroutine lg(descriptor, literal)
    character(*), intent(in) :: descriptor, literal
    logical :: value
    character(200) :: field
    read(literal, *) value
    write(field, '(' // descriptor // ', "|")') value
    call emit('l', descriptor, literal, field)
  end subroutine

  subroutine tx(descriptor, literal)
    character(*), intent(in) :: descriptor, literal
    character(200) :: field
    write(field, '(' // descriptor // ', "|")') literal
    call emit('a', descriptor, literal, field)
  end subroutine

end program
