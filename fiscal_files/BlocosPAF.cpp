#include "fiscal_files/BlocosPAF.h"

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString AAAAMMDD = QStringLiteral("yyyymmdd");
const QString AAAAMMDDHHNNSS = QStringLiteral("yyyymmddhhnnss");

QString TextoData(const QDateTime& d, const char* formato) {
    return d.isValid() ? d.toString(QLatin1String(formato)) : QString();
}

bool MenorSemCaixa(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// NUM_DAV read as an integer, 0 when it is not one.
qint64 NumeroDAV(const QString& numero) {
    bool ok = false;
    const qint64 n = numero.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QString SomenteLetrasEDigitos(const QString& valor) {
    QString r;
    for (const QChar c : valor)
        if (c.unicode() < 128 && c.isLetterOrNumber()) r += c.toUpper();
    return r;
}

QString Sinal(Currency quantidade) { return quantidade.IsNegative() ? QStringLiteral("-") : QStringLiteral("+"); }

} // namespace

QString LimparDocumentoPAF(const QString& valor) {
    QString r = valor;
    for (const QChar c : {u'.', u'-', u'/', u','})
        r.remove(c);
    return r;
}

QString DocumentoCompradorPAF(const QString& valor) {
    const QString digitos = NFe::ApenasNumeros(valor);
    if (digitos.size() == 14 && !CNPJValido(digitos) && digitos.startsWith(QLatin1String("000")) &&
        CPFValido(digitos.right(11)))
        return digitos.right(11);
    return digitos;
}

QString SemAcentosMaiusculas(const QString& valor) {
    QString r;
    for (const QChar c : valor.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) r += c;
    return r.toUpper();
}

void TBlocoPAF::ConferirCNPJeIE(const QString& prefixo, const TRegistroX1& r) const {
    ConferirCNPJ(r.CNPJ, prefixo + QStringLiteral("O CNPJ \"%s\" digitado é inválido!"));
    ConferirIE(r.IE, r.UF, prefixo + QStringLiteral("A Inscrição Estadual \"%s\" digitada é inválida!"));
}

QString TBlocoPAF::LinhaTotal(const QString& codigo, const TRegistroX1& r, int total) const {
    return codigo + Zeros(r.CNPJ, 14) + Brancos(r.IE, 14) + LFill(qint64(total), 6);
}

QString TBlocoPAF::LinhaEstabelecimento(const QString& codigo, const TRegistroX1& r) const {
    return codigo + Zeros(r.CNPJ, 14) + Brancos(r.IE, 14) + Brancos(r.IM, 14) +
           Marca(r.RAZAOSOCIAL, 50, r.InclusaoExclusao);
}

// ---- U ----

void TPAF_U::WriteRegistroU1() {
    const TRegistroU1& r = RegistroU1;
    ConferirCNPJ(r.CNPJ, QStringLiteral("(U1) ESTABELECIMENTO: O CNPJ \"%s\" digitado é inválido!"));
    Add(LinhaEstabelecimento(QStringLiteral("U1"), r));
}

// ---- A ----

void TPAF_A::WriteRegistroA2() {
    auto chave = [](const TRegistroA2& r) {
        return TextoData(r.DT, "yyyyMMdd") + r.MEIO_PGTO.leftJustified(25) + r.TIPO_DOC.leftJustified(1);
    };
    RegistroA2.Ordenar([&](const TRegistroA2& a, const TRegistroA2& b) { return MenorSemCaixa(chave(a), chave(b)); });
    for (int i = 0; i < RegistroA2.Count(); ++i) {
        const TRegistroA2& r = RegistroA2.Items(i);
        Add(QStringLiteral("A2") + Data(r.DT, AAAAMMDD) + Marca(r.MEIO_PGTO, 25, !r.RegistroValido) +
            Brancos(r.TIPO_DOC, 1) + N(r.VL, 12, 2) + Brancos(r.CNPJ, 14) + Zeros(r.NUMDOCUMENTO, 10));
    }
}

// ---- P ----

void TPAF_P::LimpaRegistros() {
    RegistroP1 = {};
    RegistroP2.Clear();
    RegistroP9 = {};
}

void TPAF_P::WriteRegistroP1() {
    ConferirCNPJeIE(QStringLiteral("(P1) ESTABELECIMENTO: "), RegistroP1);
    Add(LinhaEstabelecimento(QStringLiteral("P1"), RegistroP1));
}

void TPAF_P::WriteRegistroP2() {
    if (RegistroP2.Count() == 0) return;
    RegistroP2.Ordenar(
        [](const TRegistroP2& a, const TRegistroP2& b) { return MenorSemCaixa(a.COD_MERC_SERV, b.COD_MERC_SERV); });
    ConferirCNPJ(RegistroP1.CNPJ, QStringLiteral("(P2) ESTOQUE: O CNPJ \"%s\" digitado é inválido!"));
    Check(!RegistroP1.CNPJ.trimmed().isEmpty(), QStringLiteral("(P1) Não tem CNPJ"));
    for (int i = 0; i < RegistroP2.Count(); ++i) {
        const TRegistroP2& r = RegistroP2.Items(i);
        Add(QStringLiteral("P2") + Zeros(RegistroP1.CNPJ, 14) + Brancos(r.COD_MERC_SERV, 14) + Brancos(r.CEST, 7) +
            Brancos(r.NCM, 8) + Brancos(r.DESC_MERC_SERV, 50) + Marca(r.UN_MED, 6, !r.RegistroValido) +
            Brancos(r.IAT, 1) + Brancos(r.IPPT, 1) + Brancos(r.ST, 1) + N(r.ALIQ, 4, 2) + N(r.VL_UNIT, 14, 2));
        ++RegistroP9.TOT_REG;
    }
}

void TPAF_P::WriteRegistroP9() {
    ConferirCNPJeIE(QStringLiteral("(P9) TOTALIZAÇÃO: "), RegistroP1);
    Add(LinhaTotal(QStringLiteral("P9"), RegistroP1, RegistroP9.TOT_REG));
}

// ---- E ----

void TPAF_E::LimpaRegistros() {
    RegistroE1 = {};
    RegistroE2.Clear();
    RegistroE3 = {};
    RegistroE9 = {};
}

void TPAF_E::WriteRegistroE1() {
    const TRegistroE1& r = RegistroE1;
    ConferirCNPJeIE(QStringLiteral("(E1) ESTABELECIMENTO: "), r);
    Add(LinhaEstabelecimento(QStringLiteral("E1"), r) + Brancos(r.NUM_FAB, 20) + Brancos(r.MF_ADICIONAL, 1) +
        Brancos(r.TIPO_ECF, 7) + Brancos(r.MARCA_ECF, 20) + Marca(r.MODELO_ECF, 20, !r.RegistroValido) +
        Data(r.DT_EST, AAAAMMDDHHNNSS));
}

void TPAF_E::WriteRegistroE2() {
    if (RegistroE2.Count() == 0) return;
    RegistroE2.Ordenar(
        [](const TRegistroE2& a, const TRegistroE2& b) { return MenorSemCaixa(a.COD_MERC, b.COD_MERC); });
    ConferirCNPJ(RegistroE1.CNPJ, QStringLiteral("(E2) ESTOQUE: O CNPJ \"%s\" digitado é inválido!"));
    for (int i = 0; i < RegistroE2.Count(); ++i) {
        const TRegistroE2& r = RegistroE2.Items(i);
        const Currency quantidade = r.QTDE_EST.IsNegative() ? -r.QTDE_EST : r.QTDE_EST;
        Add(QStringLiteral("E2") + Zeros(RegistroE1.CNPJ, 14) + Brancos(r.COD_MERC, 14) + Brancos(r.CEST, 7) +
            Brancos(r.NCM, 8) + Brancos(r.DESC_MERC, 50) + Marca(r.UN_MED, 6, !r.RegistroValido) + Sinal(r.QTDE_EST) +
            N(quantidade, 9, 3) + Data(r.DATAEMISSAO, AAAAMMDD) + Data(r.DATAESTOQUE, AAAAMMDD));
        ++RegistroE9.TOT_REG;
    }
}

void TPAF_E::WriteRegistroE3() {
    const TRegistroE3& r = RegistroE3;
    Add(QStringLiteral("E3") + Brancos(r.NUM_FAB, 20) + Brancos(r.MF_ADICIONAL, 1) + Brancos(r.TIPO_ECF, 7) +
        Brancos(r.MARCA_ECF, 20) + Marca(r.MODELO_ECF, 20, !r.RegistroValido) + Data(r.DT_EST, AAAAMMDDHHNNSS));
}

void TPAF_E::WriteRegistroE9() {
    ConferirCNPJeIE(QStringLiteral("(E9) TOTALIZAÇÃO: "), RegistroE1);
    Add(LinhaTotal(QStringLiteral("E9"), RegistroE1, RegistroE9.TOT_REG));
}

// ---- D ----

void TPAF_D::LimpaRegistros() {
    RegistroD1 = {};
    RegistroD2.Clear();
    RegistroD9 = {};
}

void TPAF_D::WriteRegistroD1() {
    ConferirCNPJeIE(QStringLiteral("(D1) ESTABELECIMENTO: "), RegistroD1);
    Add(LinhaEstabelecimento(QStringLiteral("D1"), RegistroD1));
}

void TPAF_D::WriteRegistroD2() {
    if (RegistroD2.Count() == 0) return;
    RegistroD2.Ordenar(
        [](const TRegistroD2& a, const TRegistroD2& b) { return NumeroDAV(a.NUM_DAV) < NumeroDAV(b.NUM_DAV); });
    ConferirCNPJ(RegistroD1.CNPJ, QStringLiteral("(D2) DAV EMITIDOS: O CNPJ \"%s\" digitado é inválido!"));
    for (int i = 0; i < RegistroD2.Count(); ++i) {
        const TRegistroD2& r = RegistroD2.Items(i);
        Add(QStringLiteral("D2") + Zeros(RegistroD1.CNPJ, 14) + Brancos(r.NUM_DAV, 13) + Data(r.DT_DAV, AAAAMMDD) +
            Brancos(r.TIT_DAV, 30) + N(r.VLT_DAV, 8, 2) + Brancos(r.NOME_CLIENTE, 40) + Zeros(r.CPF_CNPJ, 14));
        ++RegistroD9.TOT_REG_D2;
        ++RegistroD9.TOT_REG;
    }
    for (int i = 0; i < RegistroD2.Count(); ++i) {
        TRegistroD2& d2 = RegistroD2.Items(i);
        d2.RegistroD3.Ordenar([](const TRegistroD3& a, const TRegistroD3& b) { return a.NUM_ITEM < b.NUM_ITEM; });
        for (int j = 0; j < d2.RegistroD3.Count(); ++j) {
            const TRegistroD3& r = d2.RegistroD3.Items(j);
            Add(QStringLiteral("D3") + Brancos(d2.NUM_DAV, 13) + Data(r.DT_INCLUSAO, AAAAMMDD) +
                N(Currency::FromInt(r.NUM_ITEM), 3, 0) + Brancos(r.COD_ITEM, 14) +
                Marca(r.DESC_ITEM, 100, !r.RegistroValido) + N(r.QTDE_ITEM, 7, r.DEC_QTDE_ITEM) +
                Brancos(r.UNI_ITEM, 3) + N(r.VL_UNIT, 14, r.DEC_VL_UNIT) + Brancos(r.SIT_TRIB, 1) + N(r.ALIQ, 4, 2) +
                r.IND_CANC + LFill(qint64(r.DEC_QTDE_ITEM), 1) + LFill(qint64(r.DEC_VL_UNIT), 1));
            ++RegistroD9.TOT_REG_D3;
            ++RegistroD9.TOT_REG;
        }
    }
    for (int i = 0; i < RegistroD2.Count(); ++i) {
        TRegistroD2& d2 = RegistroD2.Items(i);
        auto chave = [](const TRegistroD4& r) {
            return r.NUM_DAV.leftJustified(13) + TextoData(r.DT_ALT, "yyyyMMddHHmmss");
        };
        d2.RegistroD4.Ordenar(
            [&](const TRegistroD4& a, const TRegistroD4& b) { return MenorSemCaixa(chave(a), chave(b)); });
        for (int j = 0; j < d2.RegistroD4.Count(); ++j) {
            const TRegistroD4& r = d2.RegistroD4.Items(j);
            Add(QStringLiteral("D4") + Brancos(r.NUM_DAV, 13) + Data(r.DT_ALT, AAAAMMDDHHNNSS) +
                Brancos(r.COD_ITEM, 14) + Marca(r.DESC_ITEM, 100, !r.RegistroValido) +
                N(r.QTDE_ITEM, 7, r.DEC_QTDE_ITEM) + Brancos(r.UNI_ITEM, 3) + N(r.VL_UNIT, 14, r.DEC_VL_UNIT) +
                Brancos(r.SIT_TRIB, 1) + N(r.ALIQ, 4, 2) + r.IND_CANC + LFill(qint64(r.DEC_QTDE_ITEM), 1) +
                LFill(qint64(r.DEC_VL_UNIT), 1) + Brancos(r.TIP_ALT, 1));
        }
    }
}

void TPAF_D::WriteRegistroD9() {
    ConferirCNPJeIE(QStringLiteral("(D9) TOTALIZAÇÃO: "), RegistroD1);
    Add(LinhaTotal(QStringLiteral("D9"), RegistroD1, RegistroD9.TOT_REG_D2) + LFill(qint64(RegistroD9.TOT_REG_D3), 6));
}

// ---- S ----

void TPAF_S::WriteRegistroS2() {
    if (RegistroS2.Count() == 0) return;
    RegistroS2.Ordenar([](const TRegistroS2& a, const TRegistroS2& b) {
        return TextoData(a.DT_ABER, "yyyyMMddHHmmss") < TextoData(b.DT_ABER, "yyyyMMddHHmmss");
    });
    for (int i = 0; i < RegistroS2.Count(); ++i) {
        const TRegistroS2& r = RegistroS2.Items(i);
        Add(QStringLiteral("S2") + Zeros(SomenteLetrasEDigitos(r.CNPJ), 14) + Data(r.DT_ABER, AAAAMMDDHHNNSS) +
            Marca(r.NUM_MESA, 13, !r.RegistroValido) + N(r.VL_TOT, 13, 2) + Brancos(r.COO_CM, 9));
    }
    for (int i = 0; i < RegistroS2.Count(); ++i) {
        const TRegistroS2& s2 = RegistroS2.Items(i);
        for (int j = 0; j < s2.RegistroS3.Count(); ++j) {
            const TRegistroS3& r = s2.RegistroS3.Items(j);
            Add(QStringLiteral("S3") + Zeros(SomenteLetrasEDigitos(s2.CNPJ), 14) + Data(s2.DT_ABER, AAAAMMDDHHNNSS) +
                Marca(r.NUM_MESA, 13, !r.RegistroValido) + Brancos(r.COD_ITEM, 14) + Brancos(r.DESC_ITEM, 100) +
                N(r.QTDE_ITEM, 7, r.QTDE_DECIMAL) + Brancos(r.UNI_ITEM, 3) + N(r.VL_UNIT, 8, r.VL_DECIMAL) +
                LFill(qint64(r.QTDE_DECIMAL), 1) + LFill(qint64(r.VL_DECIMAL), 1));
        }
    }
}

// ---- J ----

void TPAF_J::WriteRegistroJ1() {
    for (int i = 0; i < RegistroJ1.Count(); ++i) {
        const TRegistroJ1& r = RegistroJ1.Items(i);
        ConferirCNPJ(r.CNPJ, QStringLiteral("(J1) ESTABELECIMENTO: O CNPJ \"%s\" digitado é inválido!"));
        // A number that does not fit is refused naming the coupon, so the one sale can be found and mended.
        const QString cupom = QStringLiteral("da NFC-e %1 série %2 de %3")
                                  .arg(r.NUMERO_NOTA, r.SERIE_NOTA, TextoData(r.DATA_EMISSAO, "dd/MM/yyyy"));
        const auto recusa = [&cupom](const char* campo) {
            return QStringLiteral("(J1) DOCUMENTO FISCAL: %1 \"%s\" %2 excede o tamanho do campo!")
                .arg(QString::fromUtf8(campo), cupom);
        };
        Add(QStringLiteral("J1") + Zeros(r.CNPJ, 14, recusa("O CNPJ")) + Data(r.DATA_EMISSAO, AAAAMMDD) +
            N(r.SUBTOTAL, 14, 2) + N(r.DESC_SUBTOTAL, 13, 2) + Brancos(r.INDICADOR_DESC, 1) +
            N(r.ACRES_SUBTOTAL, 13, 2) + Brancos(r.INDICADOR_ACRES, 1) + N(r.VALOR_LIQUIDO, 14, 2) +
            Brancos(r.TIPOEMISSAO, 1) + Zeros(r.CHAVE_NF, 44, recusa("A chave")) +
            Zeros(r.NUMERO_NOTA, 10, recusa("O número")) + Marca(r.SERIE_NOTA, 3, !r.RegistroValido) +
            Zeros(r.CPFCNPJ_CLIENTE, 14, recusa("O CPF/CNPJ do cliente")));
    }
    for (int i = 0; i < RegistroJ1.Count(); ++i) {
        const TRegistroJ1& j1 = RegistroJ1.Items(i);
        for (int j = 0; j < j1.RegistroJ2.Count(); ++j) {
            const TRegistroJ2& r = j1.RegistroJ2.Items(j);
            Add(QStringLiteral("J2") + Zeros(j1.CNPJ, 14) + Data(r.DATA_EMISSAO, AAAAMMDD) + Zeros(r.NUMERO_ITEM, 3) +
                Brancos(r.CODIGO_PRODUTO, 14) + Brancos(r.DESCRICAO, 100) + N(r.QUANTIDADE, 7, 2) +
                Brancos(r.UNIDADE, 3) + N(r.VALOR_UNITARIO, 8, 2) + N(r.DESCONTO_ITEM, 8, 2) +
                N(r.ACRESCIMO_ITEM, 8, 2) + N(r.VALOR_LIQUIDO, 14, 2) + Brancos(r.TOTALIZADOR_PARCIAL, 7) +
                Brancos(r.CASAS_DECIMAIS_QTDE, 1) + Brancos(r.CASAS_DECIMAIS_VAL_UNIT, 1) + Zeros(r.NUMERO_NOTA, 10) +
                Marca(r.SERIE_NOTA, 3, !r.RegistroValido) + Zeros(r.CHAVE_NF, 44));
        }
    }
}

// ---- Z ----

void TPAF_Z::LimpaRegistros() {
    RegistroZ1 = {};
    RegistroZ2 = {};
    RegistroZ3 = {};
    RegistroZ4.Clear();
    RegistroZ9 = {};
}

void TPAF_Z::WriteRegistroZ1() {
    auto identificacao = [this](const QString& codigo, const TRegistroX1& r) {
        return codigo + Zeros(LimparDocumentoPAF(r.CNPJ), 14) + Brancos(LimparDocumentoPAF(r.IE), 14) +
               Brancos(LimparDocumentoPAF(r.IM), 14) + Brancos(SemAcentosMaiusculas(r.RAZAOSOCIAL), 50);
    };
    ConferirCNPJeIE(QStringLiteral("(Z1) IDENTIFICAÇÃO DO USUÁRIO DO VEV-UVU: "), RegistroZ1);
    Add(identificacao(QStringLiteral("Z1"), RegistroZ1));

    ConferirCNPJeIE(QStringLiteral("(Z2) IDENTIFICAÇÃO DA EMPRESA DESENVOLVEDORA DO VEV-UVU: "), RegistroZ2);
    Add(identificacao(QStringLiteral("Z2"), RegistroZ2));

    Add(QStringLiteral("Z3") + Brancos(RegistroZ3.NOME.toUpper(), 50) + Brancos(RegistroZ3.VERSAO.toUpper(), 10));

    const QDateTime geracao = Agora ? Agora() : Kestro::Relogio::Agora();
    for (int i = 0; i < RegistroZ4.Count(); ++i) {
        const TRegistroZ4& r = RegistroZ4.Items(i);
        const QString documento = DocumentoCompradorPAF(r.CPF_CNPJ);
        const QString tipo = documento.isEmpty()          ? QStringLiteral("CPF/CNPJ")
                             : documento.size() <= 11 ? QStringLiteral("CPF")
                                                      : QStringLiteral("CNPJ");
        // The refusal names the coupon, so the one sale can be found and mended.
        const QString origem = r.COO.isEmpty() ? QStringLiteral("digitado")
                                               : QStringLiteral("do cupom COO %1 de %2")
                                                     .arg(r.COO, TextoData(r.DATA_INI, "dd/MM/yyyy"));
        Check(!documento.isEmpty() && (documento.size() <= 11 ? CPFValido(documento) : CNPJValido(documento)),
              QStringLiteral("(Z4) Totalização de vendas a CPF/CNPJ: O %1 \"%s\" %2 é inválido!").arg(tipo, origem),
              {r.CPF_CNPJ});
        Add(QStringLiteral("Z4") + Zeros(documento, 14) + N(r.VL_TOTAL_MENSAL, 14, 2) + N(r.VL_TOTAL_VENDAS, 14, 2) +
            N(r.VL_TOTAL_OUTRAS_SAIDAS, 14, 2) + Data(r.DATA_INI, AAAAMMDD) + Data(r.DATA_FIM, AAAAMMDD) +
            Data(geracao, AAAAMMDD) + Data(geracao, QStringLiteral("hhmmss")));
        ++RegistroZ9.TOT_REG;
    }

    ConferirCNPJeIE(QStringLiteral("(Z9) TOTALIZAÇÃO: "), RegistroZ2);
    Add(QStringLiteral("Z9") + Zeros(LimparDocumentoPAF(RegistroZ2.CNPJ), 14) +
        Brancos(LimparDocumentoPAF(RegistroZ2.IE), 14) + LFill(qint64(RegistroZ9.TOT_REG), 6));
}

} // namespace Kestro::PDV::Fiscal
