#pragma once
// The eight block writers of the PAF files. Each owns its records (see
// RegistrosPAF.h), runs the document checks of its registers through Check
// (OnError decides whether writing stops) and appends its lines, in the
// PAF-NFC-e layout, to Conteudo without flushing; the caller sets NomeArquivo
// and flushes the blocks one after another into one file. Totals live in the
// total records and are reset only by LimpaRegistros.
//
// Thread: one writer serves one thread at a time.
#include <QDateTime>
#include <functional>

#include "fiscal_files/RegistrosPAF.h"
#include "fiscal_files/TextoFiscal.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal {

// Lines the PAF writers keep before flushing.
inline constexpr int LinhasBufferPAF = 1000;

// Field helpers of the fixed-width registers.
class TBlocoPAF : public TKacTXTClass {
public:
    TBlocoPAF() { SetLinhasBuffer(LinhasBufferPAF); }

protected:
    // Right-aligned, "0"-filled. A zero-filled field is numeric: only the
    // value's digits reach it, never the blanks or punctuation a document was
    // typed with. Digits that do not fit are refused, never cut (a cut
    // document is another valid one): `recusa` (its "%s" the value) through
    // Check when given, then EKacTXTClassErro "Valor ... excede o tamanho do
    // campo".
    [[nodiscard]] QString Zeros(const QString& valor, int tamanho, const QString& recusa = {}) const {
        const QString digitos = NFe::ApenasNumeros(valor);
        if (digitos.size() > tamanho) {
            if (!recusa.isEmpty()) Check(false, recusa, {valor});
            throw EKacTXTClassErro(
                QStringLiteral("Valor \"%1\" excede o tamanho do campo (%2 posicoes)").arg(valor).arg(tamanho));
        }
        return LFill(digitos, tamanho);
    }
    // Left-aligned, blank-filled, cut.
    [[nodiscard]] QString Brancos(const QString& valor, int tamanho) const { return RFill(valor, tamanho); }
    // As Brancos, or "?"-filled with its blanks turned into "?" when marked.
    [[nodiscard]] QString Marca(const QString& valor, int tamanho, bool marcado) const {
        return RFill(valor, tamanho, marcado ? u'?' : u' ');
    }
    // N(w,d): implied decimals, "0"-filled; raises when the digits do not fit.
    [[nodiscard]] QString N(Currency valor, int tamanho, int decimais) const {
        return LFill(valor, tamanho, decimais, false, u'0', QStringLiteral("#"));
    }
    [[nodiscard]] QString Data(const QDateTime& valor, const QString& mascara) const {
        return LFill(valor, mascara, true);
    }
    // Reports the CNPJ check of a register.
    void ConferirCNPJ(const QString& cnpj, const QString& mensagem) const { Check(CNPJValido(cnpj), mensagem, {cnpj}); }
    void ConferirIE(const QString& ie, const QString& uf, const QString& mensagem) const {
        Check(IEValida(ie, uf), mensagem, {ie});
    }
    // The CNPJ and state registration checks of a register, each message
    // after `prefixo` ("(P1) ESTABELECIMENTO: ").
    void ConferirCNPJeIE(const QString& prefixo, const TRegistroX1& r) const;
    // P1, D1 and E1: code, CNPJ, IE, IM and the name marked when asked.
    [[nodiscard]] QString LinhaEstabelecimento(const QString& codigo, const TRegistroX1& r) const;
    // P9 and E9: code, CNPJ, IE and the total.
    [[nodiscard]] QString LinhaTotal(const QString& codigo, const TRegistroX1& r, int total) const;
};

class TPAF_U : public TBlocoPAF {
public:
    TRegistroU1 RegistroU1;
    void WriteRegistroU1();
    void LimpaRegistros() { RegistroU1 = {}; }
};

class TPAF_A : public TBlocoPAF {
public:
    TListaRegistros<TRegistroA2> RegistroA2;
    void WriteRegistroA2();
    void LimpaRegistros() { RegistroA2.Clear(); }
};

class TPAF_P : public TBlocoPAF {
public:
    TRegistroP1 RegistroP1;
    TListaRegistros<TRegistroP2> RegistroP2;
    TRegistroP9 RegistroP9;
    void WriteRegistroP1();
    void WriteRegistroP2();
    void WriteRegistroP9();
    void LimpaRegistros();
};

class TPAF_E : public TBlocoPAF {
public:
    TRegistroE1 RegistroE1;
    TListaRegistros<TRegistroE2> RegistroE2;
    TRegistroE3 RegistroE3;
    TRegistroE9 RegistroE9;
    void WriteRegistroE1();
    void WriteRegistroE2();
    void WriteRegistroE3();
    void WriteRegistroE9();
    void LimpaRegistros();
};

class TPAF_D : public TBlocoPAF {
public:
    TRegistroD1 RegistroD1;
    TListaRegistros<TRegistroD2> RegistroD2;
    TRegistroD9 RegistroD9;
    void WriteRegistroD1();
    // Every D2, then the D3 of each D2, then the D4 of each D2.
    void WriteRegistroD2();
    void WriteRegistroD9();
    void LimpaRegistros();
};

class TPAF_S : public TBlocoPAF {
public:
    TListaRegistros<TRegistroS2> RegistroS2;
    // Every S2, then the S3 of each S2.
    void WriteRegistroS2();
    void LimpaRegistros() { RegistroS2.Clear(); }
};

class TPAF_J : public TBlocoPAF {
public:
    TListaRegistros<TRegistroJ1> RegistroJ1;
    // Every J1, then the J2 of each J1.
    void WriteRegistroJ1();
    void LimpaRegistros() { RegistroJ1.Clear(); }
};

class TPAF_Z : public TBlocoPAF {
public:
    TRegistroZ1 RegistroZ1;
    TRegistroZ2 RegistroZ2;
    TRegistroZ3 RegistroZ3;
    TListaRegistros<TRegistroZ4> RegistroZ4;
    TRegistroZ9 RegistroZ9;
    // The generation moment of the Z4 lines (read once per block); empty: the clock.
    std::function<QDateTime()> Agora;
    // Z1, Z2, Z3, every Z4, Z9.
    void WriteRegistroZ1();
    void LimpaRegistros();
};

// The value without ".", "-", "/" and ",".
[[nodiscard]] QString LimparDocumentoPAF(const QString& valor);
// The buyer's document a value is, however it was typed: its digits, except
// that 14 digits that are no valid CNPJ, begin with "000" and end in a valid
// CPF are that CPF (a CPF zero-filled to a CNPJ's width).
[[nodiscard]] QString DocumentoCompradorPAF(const QString& valor);
// Upper case without accents ("ç" becomes "C").
[[nodiscard]] QString SemAcentosMaiusculas(const QString& valor);

} // namespace Kestro::PDV::Fiscal
