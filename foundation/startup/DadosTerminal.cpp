#include "foundation/startup/DadosTerminal.h"

#include <QThread>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/ErroBanco.h"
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
    return Kestro::SenhaConfere(lerSenha(), senhaDigitada) ? 2 : 1;
}

int ConverterSenhasEmClaro(BancoDados::TConexao& conexao) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Padrao());
            std::vector<std::pair<int, std::optional<QString>>> emClaro;
            {
                BancoDados::TResultado r = tx.Consultar(
                    QStringLiteral("select ID_USUARIO, SENHA from TB_USUARIO where SENHA is null or SENHA not starting "
                                   "with '$argon2' order by ID_USUARIO"));
                while (r.Proximo())
                    emClaro.emplace_back(int(r.Inteiro(0)), r.Nulo(1) ? std::nullopt : std::optional(r.Texto(1)));
            }
            int convertidas = 0;
            for (const auto& [id, senha] : emClaro) {
                // Guarded by the value read: a row another writer changed meanwhile is left to it.
                const BancoDados::TValor antiga = senha ? BancoDados::TValor(*senha) : BancoDados::TValor();
                convertidas +=
                    int(tx.Executar(QStringLiteral("update TB_USUARIO set SENHA = :NOVA where ID_USUARIO = :ID "
                                                   "and SENHA is not distinct from :ANTIGA"),
                                    {{QStringLiteral("NOVA"), Kestro::FormaArmazenadaSenha(senha.value_or(QString()))},
                                     {QStringLiteral("ID"), id},
                                     {QStringLiteral("ANTIGA"), antiga}}));
            }
            tx.Confirmar();
            return convertidas;
        } catch (const BancoDados::EBancoDados& e) {
            // Another terminal converting the same rows: its commit leaves nothing to do here.
            if (!e.ConflitoBloqueio() || tentativa >= 3) throw;
            QThread::msleep(200);
        }
    }
}

} // namespace Kestro::PDV::Infraestrutura
