#include "foundation/startup/DadosTerminal.h"

#include <memory>

#include "foundation/core/Hash.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Infraestrutura {

void TIBPTTabela::AtualizarDados(BancoDados::TConexao& conexao) {
    Clear();
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(QStringLiteral(
        "select vigencia_inicio, vigencia_fim, chave, versao, fonte from tb_ibpt_tabela where id = 1"));
    tx.Confirmar();
    if (!r) return;
    VigenciaInicio = r->Data(0);
    VigenciaFim = r->Data(1);
    Chave = r->Texto(2);
    Versao = r->Texto(3);
    Fonte = r->Texto(4);
}

QString FormatarCodigoNCM(const QString& ncm) {
    QString d;
    for (const QChar c : ncm)
        if (c >= u'0' && c <= u'9') d += c;
    if (d.size() > 8) return d.left(8);
    if (d.size() == 8)
        return d.mid(0, 2) + u'.' + d.mid(2, 2) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 1) + u'.' + d.mid(7, 1);
    if (d.size() == 7) return d.mid(0, 2) + u'.' + d.mid(2, 2) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 1);
    return d.leftJustified(8, u' ');
}

QString AplicarMascara(const QString& mascara, const QString& valor) {
    const QStringList partes = mascara.split(u';');
    const QString formato = partes.value(0);
    const QChar branco = partes.value(2).isEmpty() ? QChar(u'_') : partes.value(2).front();
    QString resultado;
    qsizetype i = 0;
    for (qsizetype k = 0; k < formato.size(); ++k) {
        const QChar c = formato[k];
        if (c == u'\\' && k + 1 < formato.size()) {
            resultado += formato[++k];
        } else if (c == u'9' || c == u'0' || c == u'#' || c == u'A' || c == u'a' || c == u'L' || c == u'l' ||
                   c == u'C' || c == u'c') {
            resultado += i < valor.size() ? valor[i++] : branco;
        } else {
            resultado += c;
        }
    }
    return resultado;
}

QString FormatarCEPExibicao(const QString& cep) {
    const QString t = cep.trimmed();
    return t.isEmpty() ? t : AplicarMascara(QStringLiteral("99\\.999\\-999;0;_"), t);
}

QString FormatarCPFCNPJExibicao(const QString& documento) {
    if (documento.size() == 11) return AplicarMascara(QStringLiteral("999\\.999\\.999\\-99;0;_"), documento);
    if (documento.size() == 14) return AplicarMascara(QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_"), documento);
    return documento;
}

int AvaliarViradaMovimento(bool diaAberto, const QDate& dataMovimento, const QDate& hoje) {
    // TDateTime zero (1899-12-30) or no date at all: the movement has no date.
    const bool semData = !dataMovimento.isValid() || dataMovimento <= QDate(1899, 12, 30);
    if (!diaAberto || (!semData && dataMovimento == hoje)) return 0;
    if (semData || dataMovimento > hoje) return 1;
    return 2;
}

int DecidirAvisoFechamento(const QString& aviso, const std::function<bool()>& fechamentoAutomatico,
                           const std::function<bool()>& vendaAberta) {
    if (aviso.isEmpty()) return 0;
    if ((fechamentoAutomatico && fechamentoAutomatico()) || (vendaAberta && vendaAberta())) return 2;
    return 1;
}

int ConferirSenhaUsuario(bool encontrado, const std::function<QString()>& lerSenha, const QString& senhaDigitada) {
    if (!encontrado) return 0;
    const QByteArray guardada = Kestro::Sha256(lerSenha().toUpper().toUtf8());
    const QByteArray digitada = Kestro::Sha256(senhaDigitada.toUpper().toUtf8());
    return Kestro::IguaisTempoConstante(guardada, digitada) ? 2 : 1;
}

} // namespace Kestro::PDV::Infraestrutura
